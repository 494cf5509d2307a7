// The writing half of lha/unlha_archive.h: changes wait in the handle and unlha_commit() makes
// them one rewrite, in the order and under the rules of "a" and "d": the writers' lock before
// the entries are read again, kept entries copied from the locked file, new entries after them,
// the archive checked unchanged before the new version replaces it.
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <new>
#include <set>

#include "archive/add.h"
#include "archive/archive_rewrite.h"
#include "archive/archive_writer.h"
#include "archive/entry_batch.h"
#include "command/archive_session.h"
#include "command/command_output.h"
#include "command/library_handle.h"
#include "command/result_code.h"
#include "lha/codepage.h"
#include "sfx/sfx_rewrite.h"

using lha::AddItem;
using lha::AddPlan;
using lha::ArchiveReader;
using lha::CommandOutput;
using lha::Error;
using lha::PendingAdd;

namespace {

// Runs a call's body and turns an exception into a result code with a message. An exception must
// not cross into C callers, and the noexcept would end the program if one escaped. Null handles
// have to be refused before this, because both handlers write through archive.
template <class Body>
int guarded(unlha_archive* archive, Body&& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        archive->message = "out of memory";
        return UNLHA_LIMIT_EXCEEDED;
    } catch (...) {
        archive->message = "internal error";
        return UNLHA_INTERNAL;
    }
}

// Folder entries may carry a trailing slash while caller names have lost theirs in storedName(),
// so commitLocked() strips it before comparing: "doc/" and "doc" then count as the same path. An
// empty path stays empty.
std::string stripTrailingSlash(std::string path) {
    while (!path.empty() && path.back() == '/') path.pop_back();
    return path;
}

// Device and inode catch an archive replaced by another file; size and modification time, down to
// the nanosecond, catch one changed in place. All of them must match, or commitLocked() answers
// busy.
bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// A caller's entry name as the stored path (exact CP932 text), or the reason it cannot be one:
// what "x" would refuse or split differently is refused here, before anything is written.
int storedName(unlha_archive* a, const char* utf8, std::string& out) {
    if (utf8 == nullptr || *utf8 == '\0') return a->fail(UNLHA_BAD_COMMAND, "empty entry name");
    std::string_view name(utf8);
    if (name.front() == '/') return a->fail(UNLHA_UNSAFE_NAME, "an entry name is relative");
    while (!name.empty() && name.back() == '/') name.remove_suffix(1);
    std::size_t start = 0;
    // Checks the name folder by folder. For "a/b" the parts are "a" (start 0) and "b" (start 2),
    // then start becomes 4 and the loop ends. Trailing slashes are already gone, so an empty part
    // can only come from a doubled slash, as in "a//b".
    while (start <= name.size()) {
        std::size_t slash = name.find('/', start);
        if (slash == std::string_view::npos) slash = name.size();
        const std::string_view part = name.substr(start, slash - start);
        if (part.empty() || part == "." || part == "..")
            return a->fail(UNLHA_UNSAFE_NAME, "entry names have no empty, \".\" or \"..\" folders");
        start = slash + 1;
    }
    // This runs on the UTF-8 bytes, before conversion: bytes of multi-byte UTF-8 characters are
    // 0x80 or higher, so none can be taken for a backslash. In CP932 the second byte of a
    // character may be 0x5C, and the same test there would refuse good names.
    for (char c : name) {
        const auto b = static_cast<std::uint8_t>(c);
        if (b < 0x20 || b == 0x7F || b == '\\')
            return a->fail(UNLHA_NAME_ENCODING,
                           "entry names hold no control character or backslash");
    }
    auto cp932 = lha::utf8ToCp932Exact(name);
    if (!cp932) return a->fail(UNLHA_NAME_ENCODING, "entry name: not UTF-8");
    // Written only on success, so a refused name leaves the caller's string as it was.
    out = std::move(*cp932);
    return UNLHA_OK;
}

// Translates the C interface's method and flags into encoder options. Without UNLHA_ADD_BEST the
// level keeps its default, which matters later because commitLocked() batches files by equal
// method and level.
int encoderOptions(unlha_archive* a, int method, unsigned flags, lha::EncoderOptions& options) {
    switch (method) {
        case UNLHA_METHOD_LH0:
            options.method = lha::Method::Lh0;
            break;
        case UNLHA_METHOD_LH5:
            options.method = lha::Method::Lh5;
            break;
        case UNLHA_METHOD_LH6:
            options.method = lha::Method::Lh6;
            break;
        case UNLHA_METHOD_LH7:
            options.method = lha::Method::Lh7;
            break;
        default:
            return a->fail(UNLHA_BAD_COMMAND, "unknown method " + std::to_string(method));
    }
    // Unknown bits are an error and are not ignored, so a caller cannot believe that an
    // unsupported flag took effect.
    if ((flags & ~UNLHA_ADD_BEST) != 0) return a->fail(UNLHA_BAD_COMMAND, "unknown add flag");
    if ((flags & UNLHA_ADD_BEST) != 0) options.level = 9;
    return UNLHA_OK;
}

int requireWriting(unlha_archive* a) {
    if (!a->writing) return a->fail(UNLHA_BAD_COMMAND, "the archive is not open for writing");
    return UNLHA_OK;
}

// The stored paths the pending additions will write, with the additions that write them.
std::set<std::string> newPaths(const unlha_archive& a) {
    std::set<std::string> paths;
    for (const PendingAdd& add : a.adds) paths.insert(add.storedPath);
    return paths;
}

// A later addition of a path replaces an earlier pending one: the earlier one is only marked
// here, and the list is made whole once, at the commit.
void queue(unlha_archive* a, PendingAdd add) {
    // addAt holds, for each stored path, the index of its latest addition. Adding "a", "b", "a"
    // marks adds[0] as replaced and moves "a" to index 2. Erasing here would shift every later
    // index in addAt, so the old element stays until the commit.
    const auto [at, fresh] = a->addAt.try_emplace(add.storedPath, a->adds.size());
    if (!fresh) {
        a->adds[at->second].replaced = true;
        at->second = a->adds.size();
    }
    a->adds.push_back(std::move(add));
}

// Drops the additions that later ones replaced, keeping the order of the rest.
void dropReplacedAdds(unlha_archive* a) {
    // When nothing was erased the indexes in addAt still hold. Otherwise they have shifted and the
    // map is rebuilt: "a" (replaced), "b", "a" becomes "b" at 0 and "a" at 1. The map must be
    // right even now, since a commit that fails later leaves the additions pending and queue() may
    // be called again.
    if (std::erase_if(a->adds, [](const PendingAdd& p) { return p.replaced; }) == 0) return;
    a->addAt.clear();
    for (std::size_t i = 0; i < a->adds.size(); ++i) a->addAt.emplace(a->adds[i].storedPath, i);
}

}  // namespace

extern "C" {

// Prepares the handle for changes without writing anything to disk. Bad arguments are refused
// before reset(), so such a call leaves the handle's earlier state alone. A missing file is no
// error in either mode; existed records the difference for the commit.
int unlha_open_write(unlha_archive* a, const char* path, int mode) {
    if (a == nullptr || path == nullptr) return UNLHA_BAD_COMMAND;
    if (mode != UNLHA_WRITE_UPDATE && mode != UNLHA_WRITE_NEW) return UNLHA_BAD_COMMAND;
    return guarded(a, [&] {
        a->reset();
        a->shownName = lha::shownPath(path);
        a->fsPath = path;
        a->startEmpty = mode == UNLHA_WRITE_NEW;
        struct stat st {};
        if (::stat(path, &st) == 0) {
            if (!S_ISREG(st.st_mode))
                return a->fail(UNLHA_CANNOT_OPEN, a->shownName + ": not a regular file");
            a->existed = true;
        } else if (errno != ENOENT) {
            return a->fail(UNLHA_CANNOT_OPEN, a->shownName + ": cannot open archive");
        }
        if (a->existed && !a->startEmpty) {
            // O_NONBLOCK keeps open() from hanging if the path has become a FIFO since the stat()
            // above.
            lha::UniqueFd fd(::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK));
            // The identity in seen comes from the descriptor the entries are then read from, not
            // from the earlier stat(), so it describes exactly the file the caller chooses from.
            // commitLocked() compares it again under the lock.
            if (!fd.valid() || ::fstat(fd.get(), &a->seen) != 0)
                return a->fail(UNLHA_CANNOT_OPEN, a->shownName + ": cannot open archive");
            // A zero-length file or an empty archive gets no reader and no records. It still
            // counts as existing and still has to be unchanged at the commit.
            if (a->seen.st_size > 0 && !lha::isEmptyArchive(fd.get())) {
                auto opened = ArchiveReader::open(std::move(fd));
                if (!opened)
                    return a->fail(
                        lha::resultFor(opened.error(), lha::Stage::Reading),
                        a->shownName + ": " + std::string(lha::whyNotOpened(opened.error())));
                // Rewriting a damaged archive would drop whatever follows the damage.
                if (!opened->walkStatus())
                    return a->fail(UNLHA_BROKEN_ARCHIVE,
                                   a->shownName + ": the archive is damaged; it is not rewritten");
                a->takeReader(std::move(opened).value());
            }
        }
        // One flag for each listed record, in the same order, so the index given to unlha_delete()
        // is also the index commitLocked() uses. The length must stay equal to records.size().
        a->deleted.assign(a->records.size(), false);
        // Set only after every check above has passed; the add, delete and commit calls ask for it
        // through requireWriting().
        a->writing = true;
        return a->succeed();
    });
}

// Plans a file or folder from disk and queues what it finds. Only path, size, time and mode are
// taken now; the contents are read at the commit, so the files must still be there then.
int unlha_add_path(unlha_archive* a, const char* path, const char* name, int method,
                   unsigned flags) {
    if (a == nullptr || path == nullptr) return UNLHA_BAD_COMMAND;
    return guarded(a, [&] {
        if (int r = requireWriting(a); r != UNLHA_OK) return r;
        PendingAdd add;
        add.kind = PendingAdd::Kind::Path;
        if (int r = encoderOptions(a, method, flags, add.options); r != UNLHA_OK) return r;
        // Files are read piece by piece as they are compressed; storing is for caller bytes.
        if (add.options.method == lha::Method::Lh0)
            return a->fail(UNLHA_BAD_COMMAND,
                           "files from disk are compressed (stored when that "
                           "does not shrink them); -lh0- is for caller bytes");
        std::string arcName;
        if (name != nullptr)
            if (int r = storedName(a, name, arcName); r != UNLHA_OK) return r;
        auto input = lha::utf8ToCp932Exact(path);
        if (!input) return a->fail(UNLHA_NAME_ENCODING, "path: not UTF-8");
        // Planned now, so that a missing file or a name that cannot be stored fails here.
        AddPlan plan;
        plan.archiveExists = a->existed;
        if (a->existed) {
            struct stat st {};
            if (::stat(a->fsPath.c_str(), &st) == 0) {
                plan.archiveDev = st.st_dev;
                plan.archiveIno = st.st_ino;
            }
        }
        if (auto failed = lha::planInput(plan, *input))
            return a->fail(lha::resultFor(failed->error, lha::Stage::Reading), failed->message);
        if (plan.items.empty() && plan.leftOut.empty())
            return a->fail(UNLHA_BAD_COMMAND, *input + ": nothing to add");
        // Renamed: the input's own stored path is replaced by the name given, below it too.
        if (name != nullptr) {
            const std::string base =
                lha::storedPathOf(path).empty() ? std::string() : plan.items.front().storedPath;
            // With base "src" and the name "lib", "src" becomes "lib" and "src/a.c" becomes
            // "lib/a.c", since substr() keeps the slash. An input without a stored path of its own
            // has an empty base, and its items go below the name: "a.c" becomes "lib/a.c".
            for (AddItem& item : plan.items) {
                if (base.empty())
                    item.setStoredPath(arcName + "/" + item.storedPath);
                else if (item.storedPath == base)
                    item.setStoredPath(arcName);
                else
                    item.setStoredPath(arcName + item.storedPath.substr(base.size()));
            }
        }
        for (AddItem& item : plan.items) {
            if (item.isLink()) continue;  // skipped, as the interface says
            PendingAdd one = add;
            one.storedPath = item.storedPath;
            // A filled fsPath marks an addition that comes from disk. commitLocked() relies on it
            // to tell these folders, which go into batches, from those of unlha_add_folder(),
            // which have none.
            one.fsPath = item.fsPath();
            one.kind = item.isFolder ? PendingAdd::Kind::Folder : PendingAdd::Kind::Path;
            one.mtime = item.mtime;
            one.mode = item.mode;
            one.size = item.size;
            queue(a, std::move(one));
        }
        // By now the items that could be stored are queued, so this call can report an error and
        // still leave additions pending. unlha_abandon() drops them, along with all other pending
        // changes.
        if (!plan.leftOut.empty()) {
            std::string lines;
            for (const auto& line : plan.leftOut) lines += line + "\n";
            lines.pop_back();
            return a->fail(UNLHA_NAME_ENCODING, lines);
        }
        return a->succeed();
    });
}

int unlha_add_bytes(unlha_archive* a, const char* name, const void* data, size_t size,
                    int64_t mtime, uint32_t mode, int method, unsigned flags) {
    if (a == nullptr || (data == nullptr && size > 0)) return UNLHA_BAD_COMMAND;
    return guarded(a, [&] {
        if (int r = requireWriting(a); r != UNLHA_OK) return r;
        PendingAdd add;
        add.kind = PendingAdd::Kind::Bytes;
        if (int r = encoderOptions(a, method, flags, add.options); r != UNLHA_OK) return r;
        if (int r = storedName(a, name, add.storedPath); r != UNLHA_OK) return r;
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        // The bytes are copied, so the caller may free or reuse its buffer once this returns. A
        // null data pointer gets this far only with size 0 and makes an empty file.
        add.bytes.assign(bytes, bytes + size);
        add.size = size;
        add.mtime = mtime;
        // The caller supplies permission bits only and the file type is fixed here: 0644 becomes
        // 0100644, and type bits passed in by the caller are masked off.
        add.mode = S_IFREG | (mode & 07777);
        queue(a, std::move(add));
        return a->succeed();
    });
}

int unlha_add_folder(unlha_archive* a, const char* name, int64_t mtime, uint32_t mode) {
    if (a == nullptr) return UNLHA_BAD_COMMAND;
    return guarded(a, [&] {
        if (int r = requireWriting(a); r != UNLHA_OK) return r;
        PendingAdd add;
        add.kind = PendingAdd::Kind::Folder;
        if (int r = storedName(a, name, add.storedPath); r != UNLHA_OK) return r;
        add.mtime = mtime;
        add.mode = S_IFDIR | (mode & 07777);
        queue(a, std::move(add));
        return a->succeed();
    });
}

// Only marks the entry; the removal happens when commitLocked() leaves it out of the copy. Marking
// twice does no harm. Indexes refer to the archive as last opened, so they must be looked up
// afresh after a successful commit, and pending additions cannot be reached this way.
int unlha_delete(unlha_archive* a, size_t index) {
    if (a == nullptr) return UNLHA_BAD_COMMAND;
    return guarded(a, [&] {
        if (int r = requireWriting(a); r != UNLHA_OK) return r;
        if (index >= a->deleted.size())
            return a->fail(UNLHA_NO_MATCH, "entry " + std::to_string(index) + ": no such entry");
        a->deleted[index] = true;
        return a->succeed();
    });
}

// Forgets the pending additions and deletions but leaves the handle open for writing, with the
// same records and the same length of deleted, so new changes can follow at once.
void unlha_abandon(unlha_archive* a) {
    if (a == nullptr) return;
    a->adds.clear();
    a->addAt.clear();
    a->deleted.assign(a->deleted.size(), false);
    a->message.clear();
}

}  // extern "C"

namespace {

constexpr lha::RewriteWords kCommitWords{{}, "; it is not rewritten", "cannot replace the archive"};

// The rewrite itself; the lock is released when it returns.
int commitLocked(unlha_archive* a) {
    if (int r = requireWriting(a); r != UNLHA_OK) return r;
    const std::string& shown = a->shownName;
    // Used for each sign that the file is no longer the one unlha_open_write() read. The caller's
    // indexes could then name other entries. Only a new unlha_open_write() refreshes seen, so
    // repeating the commit on a changed archive gives the same answer.
    const auto busy = [&] {
        return a->fail(UNLHA_ARCHIVE_BUSY, shown + ": " + std::string(lha::describe(Error::Busy)));
    };
    const auto stopped = [&](const lha::RewriteFailure& f) {
        auto [code, message] = lha::describeRewrite(f, shown, shown, kCommitWords);
        return a->fail(code, message);
    };
    lha::ArchiveRewrite rewrite(a->fsPath, lha::rewriteFrame);
    if (auto f = rewrite.lock()) return stopped(*f);
    // The archive must be the one whose entries the caller chose from.
    if (!a->startEmpty && rewrite.archiveExists() != a->existed) return busy();
    // An archive started empty skips these comparisons, as none of its old entries are kept and no
    // index refers to them.
    if (!a->startEmpty && a->existed && !sameFile(rewrite.archiveInfo(), a->seen)) return busy();
    const bool keepsEntries = !a->startEmpty && a->reader;
    if (auto f = rewrite.read(keepsEntries ? lha::ArchiveRewrite::Need::Archive
                                           : lha::ArchiveRewrite::Need::Nothing)) {
        // unlha_open_write() refuses damaged archives, so damage found now means the file has
        // changed since then, and busy is the fitting answer.
        if (f->step == lha::RewriteStep::Damaged) return busy();
        return stopped(*f);
    }
    const ArchiveReader* reader = rewrite.reader();
    // The copy loop below indexes deleted by the position of the entry, so both lists must have
    // the same length.
    if (reader && reader->entries().size() != a->records.size()) return busy();

    // Done before the totals are counted, so that a replaced addition is neither written nor
    // included in the progress figures.
    dropReplacedAdds(a);
    CommandOutput output = a->output();
    std::uint64_t totalBytes = 0;
    for (const PendingAdd& add : a->adds) totalBytes += add.size;
    output.progressStart(a->adds.size(), totalBytes);

    if (auto f = rewrite.start()) return stopped(*f);
    if (reader) {
        const std::set<std::string> replaced = newPaths(*a);
        std::vector<bool> keep;
        const auto& entries = reader->entries();
        for (std::size_t i = 0; i < entries.size(); ++i) {
            // An old entry gives way if either form of its path matches a new one. With entries a,
            // b and c, b deleted and a new c pending, keep becomes true, false, false, and the new
            // c is written after the kept entries.
            const bool same = replaced.count(stripTrailingSlash(entries[i].path)) > 0 ||
                              replaced.count(stripTrailingSlash(entries[i].storedPath())) > 0;
            keep.push_back(!a->deleted[i] && !same);
        }
        // Copied bytes are reported as 0 because totalBytes counts only the additions. The call is
        // still made, as its result is what tells the copy whether to go on.
        const lha::ByteProgress progress = [&](std::uint64_t) { return output.progressBytes(0); };
        const auto copied = rewrite.copyKept(keep, progress);
        // Cancelling is asked about before the copy's own result, since a copy stopped by the user
        // may also come back as a failure and would then be reported with the wrong code.
        if (output.cancelled()) return a->fail(UNLHA_CANCELLED, "cancelled");
        if (copied) return stopped(*copied);
    }

    // New entries in the order they were added; runs of files read from disk with the same
    // options go to the threaded batch writer together.
    const unsigned threads = a->threadCount();
    std::size_t i = 0;
    while (i < a->adds.size()) {
        const PendingAdd& add = a->adds[i];
        if (output.cancelled()) return a->fail(UNLHA_CANCELLED, "cancelled");
        output.progressEntry(add.storedPath);
        if (add.kind == PendingAdd::Kind::Bytes) {
            lha::NewHeader header;
            header.path = add.storedPath;
            header.mtime = add.mtime;
            header.unixMode = static_cast<std::uint16_t>(add.mode & 0xFFFF);
            // Only caller bytes can ask for plain storing, as unlha_add_path() refuses Lh0; hence
            // the separate writer here and none in the batch below.
            auto written = add.options.method == lha::Method::Lh0
                               ? lha::writeStoredEntry(rewrite.out(), header, add.bytes)
                               : lha::writeFileEntry(rewrite.out(), header, add.bytes, add.options);
            if (!written)
                return a->fail(lha::resultFor(written.error()),
                               add.storedPath + ": cannot be added");
            output.progressBytes(add.size);
            output.progressEntryDone();
            ++i;
            continue;
        }
        if (add.kind == PendingAdd::Kind::Folder && add.fsPath.empty()) {
            lha::NewHeader header;
            header.path = add.storedPath;
            header.mtime = add.mtime;
            header.unixMode = static_cast<std::uint16_t>(add.mode & 0xFFFF);
            if (auto s = lha::writeFolderEntry(rewrite.out(), header); !s)
                return a->fail(lha::resultFor(s.error()), add.storedPath + ": cannot be added");
            output.progressEntryDone();
            ++i;
            continue;
        }
        std::size_t end = i;
        std::vector<lha::EntryToWrite> batch;
        // A run ends at the first addition without fsPath or with other options, which keeps the
        // order of adding: x.c, y.c, caller bytes, z.c gives the batch x.c and y.c, then the
        // bytes, then z.c. The addition at i has to pass its own test, otherwise end would stay at
        // i and the outer loop would not advance.
        while (end < a->adds.size() && !a->adds[end].fsPath.empty() &&
               a->adds[end].options.method == add.options.method &&
               a->adds[end].options.level == add.options.level) {
            const PendingAdd& p = a->adds[end];
            lha::EntryToWrite e;
            e.path = p.storedPath;
            // Borrowed from the pending addition, so a->adds must not change until writeEntries()
            // has returned.
            e.fsPath = p.fsPath.c_str();
            e.mtime = p.mtime;
            e.unixMode = static_cast<std::uint16_t>(p.mode & 0xFFFF);
            e.isFolder = p.kind == PendingAdd::Kind::Folder;
            e.size = p.size;
            batch.push_back(e);
            ++end;
        }
        lha::BatchProgress progress;
        progress.entryDone = [&](std::size_t, const lha::WrittenEntry&) {
            output.progressEntryDone();
            return !output.cancelled();
        };
        progress.bytesDone = [&](std::uint64_t bytes) { return output.progressBytes(bytes); };
        const auto failed = lha::writeEntries(rewrite.out(), batch, add.options, threads, progress);
        if (output.cancelled()) return a->fail(UNLHA_CANCELLED, "cancelled");
        if (failed) {
            // The index counts from the start of the batch: with i at 2 and a failure at index 1,
            // the entry to name is adds[3].
            const PendingAdd& p = a->adds[i + failed->index];
            if (failed->reading) return a->fail(UNLHA_CANNOT_OPEN, p.storedPath + ": cannot read");
            return a->fail(lha::resultFor(failed->error), p.storedPath + ": cannot be added");
        }
        i = end;
    }
    // The last point at which cancelling can still keep the old archive; after rewrite.commit()
    // succeeds the new version is in place.
    if (output.cancelled()) return a->fail(UNLHA_CANCELLED, "cancelled");
    if (auto f = rewrite.commit()) return stopped(*f);
    output.progressFinish();
    return UNLHA_OK;
}

}  // namespace

extern "C" {

int unlha_commit(unlha_archive* a) {
    if (a == nullptr) return UNLHA_BAD_COMMAND;
    return guarded(a, [&]() -> int {
        // On failure the pending changes stay in the handle. On success commitLocked() has already
        // returned, and so released the lock, before the archive is opened again.
        if (int r = commitLocked(a); r != UNLHA_OK) return r;
        // The handle goes on with the archive just written.
        const std::string path = a->fsPath;
        // The path is passed from a local copy because unlha_open_write() resets the handle and
        // assigns fsPath while still using its argument. Update mode is used even after
        // UNLHA_WRITE_NEW, so that the next commit keeps what this one wrote. An error from here
        // concerns the reopening; the archive has already been replaced.
        return unlha_open_write(a, path.c_str(), UNLHA_WRITE_UPDATE);
    });
}

}  // extern "C"
