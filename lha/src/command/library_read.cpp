// The reading half of lha/unlha_archive.h: handles, entry records, streams, testing and
// extraction. Each handle has its own reader and output; nothing here takes UnLha's lock.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <new>
#include <optional>
#include <thread>

#include "archive/entry_data.h"
#include "archive/extractor.h"
#include "archive/safe_path.h"
#include "command/command_output.h"
#include "command/library_handle.h"
#include "command/result_code.h"
#include "command/thread_count.h"
#include "command/verbs.h"
#include "lha/codepage.h"
#include "lha/command_text.h"
#include "lha/output_text.h"

using lha::ArchiveReader;
using lha::CommandOutput;
using lha::Entry;
using lha::Error;

namespace lha {

// Serves the reading calls of the C interface: opening an archive from a path, descriptor or
// memory, walking or listing its entries, streaming, testing and extracting them. An open resets
// the handle, then takeReader() turns the reader's entries into C records that point into one text
// block of the handle, so a record lasts no longer than the next open, walk or free. Record
// indices are also the reader's entry indices. Streams share the reader and decode on their own
// thread. Failures become a result code and a UTF-8 message, and exceptions are caught before they
// reach the C caller.
std::string shownPath(const char* path) {
    return utf8ToCp932Exact(path).value_or(utf8ToCp932Display(path));
}

namespace {

// A stored CP932 text as UTF-8. Bytes that no encoding explained are kept in the path; they are
// shown as \xNN (and the name is marked inexact) rather than lost.
std::string utf8Name(std::string_view cp932, bool* exact) {
    // `exact` is never set to true here, only cleared, so one flag can go through several names
    // and tell at the end whether all of them converted.
    if (auto utf8 = cp932ExactToUtf8(cp932)) return std::move(*utf8);
    if (exact) *exact = false;
    auto shown = cp932ExactToUtf8(escapeOutputText(cp932));
    // The question mark keeps the name from being empty if even the escaped form does not convert.
    return shown ? std::move(*shown) : std::string("?");
}

}  // namespace
}  // namespace lha

namespace {

int timeKind(const Entry& e) {
    if (!e.hasTime) return UNLHA_TIME_NONE;
    return e.dosTime ? UNLHA_TIME_DOS_LOCAL : UNLHA_TIME_UTC;
}

// Runs `body`, turning what may escape it into result codes: nothing is thrown across the C
// interface.
template <class Body>
int guarded(unlha_archive* archive, Body&& body) noexcept {
    // The function is noexcept, so an exception thrown inside a handler would end the process.
    // Messages set there should stay as short as these, which common string implementations hold
    // without allocating.
    try {
        return body();
    } catch (const std::bad_alloc&) {
        if (archive) archive->message = "out of memory";
        return UNLHA_LIMIT_EXCEEDED;
    } catch (...) {
        if (archive) archive->message = "internal error";
        return UNLHA_INTERNAL;
    }
}

// Checks and orders caller-given indices: archive order, each once.
int selectIndices(unlha_archive* a, const size_t* indices, size_t count,
                  std::vector<std::size_t>& out) {
    const std::size_t n = a->records.size();
    // A null pointer selects every entry and `count` is not looked at; a non-null pointer with a
    // count of 0 selects none.
    if (indices == nullptr) {
        out.resize(n);
        for (std::size_t i = 0; i < n; ++i) out[i] = i;
        return UNLHA_OK;
    }
    out.assign(indices, indices + count);
    // Checked before sorting, so the message names the first bad index in the caller's order.
    for (std::size_t i : out)
        if (i >= n)
            return a->fail(UNLHA_NO_MATCH, "entry " + std::to_string(i) + ": no such entry");
    // unique() drops only neighbours that are equal, hence the sort before it: 5, 2, 5 becomes 2,
    // 5.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return UNLHA_OK;
}

}  // namespace

// The progress callback, thread count, shown name and message are left alone, so settings made
// before an open still hold after it. Open streams go on, since each has its own share of the
// reader.
void unlha_archive::reset() {
    reader.reset();
    recordTexts.clear();
    // clear() alone keeps the capacity, and a handle reused after a large archive would go on
    // holding that memory.
    recordTexts.shrink_to_fit();
    records.clear();
    records.shrink_to_fit();
    walkResult = UNLHA_OK;
    writing = false;
    startEmpty = false;
    fsPath.clear();
    existed = false;
    adds.clear();
    addAt.clear();
    deleted.clear();
}

namespace {

// The texts of an entry's record; false when a name did not convert exactly.
bool entryTexts(const Entry& e, unlha_archive::EntryText& text) {
    bool exact = true;
    text.name = lha::utf8Name(e.namedPath(), &exact);
    text.stored = e.storedPath();
    // Callers reuse one `text` for entry after entry, so a link left from the previous one has to
    // go.
    text.link.clear();
    // The target shares the flag with the name: a link whose target did not convert exactly is
    // marked inexact as well.
    if (e.isSymlink) text.link = lha::utf8Name(e.linkTarget(), &exact);
    return exact;
}

// An entry's record, pointing into `text`. `truncated`: the archive ends inside its data.
unlha_entry makeRecord(const Entry& e, std::size_t index, const unlha_archive::EntryText& text,
                       bool exact, bool truncated) {
    unlha_entry r{};
    r.index = index;
    // These pointers hold only until `text` changes. walkWith() hands the record out before that,
    // and takeReader() replaces them once its block is complete.
    r.name = text.name.c_str();
    r.name_length = text.name.size();
    r.stored_name = text.stored.c_str();
    r.stored_name_length = text.stored.size();
    r.name_source = static_cast<int>(e.nameSource);
    r.name_encoding = static_cast<int>(e.nameEncoding);
    r.code_page = e.codePage;
    // The link test comes first, so an entry marked as both link and folder is reported as a link.
    r.kind =
        e.isSymlink ? UNLHA_KIND_SYMLINK : (e.isDirectory ? UNLHA_KIND_FOLDER : UNLHA_KIND_FILE);
    r.link_target = text.link.c_str();
    r.link_target_length = text.link.size();
    r.original_size = e.originalSize;
    r.packed_size = e.packedSize;
    // Copies as many bytes as the record's field has, so the entry's method id must be at least
    // that long.
    std::memcpy(r.method, e.methodId, sizeof r.method);
    r.header_level = e.level;
    r.os_id = e.osId;
    r.has_crc = e.hasCrc ? 1 : 0;
    r.crc = e.crc;
    r.mtime = e.mtime;
    r.time_kind = timeKind(e);
    r.has_mode = e.unixMode ? 1 : 0;
    // A missing mode reads as 0, and has_mode tells it from a stored 0.
    r.mode = e.unixMode.value_or(0);
    unsigned flags = 0;
    // An empty name and "." are not checked and so never carry the unsafe flag.
    if (!e.namedPath().empty() && e.namedPath() != ".") {
        auto safe = lha::safeComponents(e);
        // Other errors from safeComponents() set no flag here.
        if (!safe && safe.error() == Error::UnsafeName) flags |= UNLHA_ENTRY_UNSAFE_NAME;
    }
    if (truncated) flags |= UNLHA_ENTRY_TRUNCATED;
    // The method matters for files only; folders and links are not flagged for it.
    if (!e.isDirectory && !e.isSymlink && !lha::isDecodable(e.method))
        flags |= UNLHA_ENTRY_UNSUPPORTED_METHOD;
    if (!exact || e.byteFallback) flags |= UNLHA_ENTRY_NAME_INEXACT;
    r.flags = flags;
    r.header_offset = e.headerOffset;
    return r;
}

// What unlha_walk_result() says of a finished walk: a cut-off last entry is its own flag.
int walkResultOf(const ArchiveReader& reader) {
    // A cut-off last entry counts as UNLHA_OK here because its record carries
    // UNLHA_ENTRY_TRUNCATED instead.
    const lha::Status s = reader.walkStatus();
    return s || reader.endsInCutEntry() ? int{UNLHA_OK}
                                        : lha::resultFor(s.error(), lha::Stage::Reading);
}

// The message of a walk that damage stopped, naming where.
std::string walkDamage(const unlha_archive& a, const ArchiveReader& reader) {
    // Call this only when walkResultOf() was not UNLHA_OK, as it takes the error from the status
    // without asking whether there is one.
    return lha::outputTextToUtf8(a.shownName + ": " +
                                 std::string(lha::describe(reader.walkStatus().error())) +
                                 " at offset " + std::to_string(reader.walkErrorOffset()));
}

}  // namespace

void unlha_archive::takeReader(ArchiveReader opened) {
    // A reference into `opened`, which therefore may be moved from only at the very end. The work
    // takes two passes: the first appends all texts and notes their lengths, the second sets the
    // pointers, because the block can move in memory with each append.
    const auto& entries = opened.entries();
    recordTexts.clear();
    records.clear();
    records.reserve(entries.size());
    // Remembered apart from the records, since a stored name can differ from the shown one and
    // still have the same length.
    std::vector<bool> ownStored(entries.size(), false);
    EntryText text;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const bool exact = entryTexts(entries[i], text);
        // `text` is overwritten in the next round; of the record's text fields only the lengths
        // stay good.
        records.push_back(makeRecord(entries[i], i, text, exact,
                                     opened.endsInCutEntry() && i + 1 == entries.size()));
        // Name, then stored name, then link target: the second pass steps through the block in
        // this same order, and a change here needs the same change there.
        recordTexts.append(text.name).push_back('\0');
        if (text.stored != text.name) {
            ownStored[i] = true;
            recordTexts.append(text.stored).push_back('\0');
        }
        if (!text.link.empty()) recordTexts.append(text.link).push_back('\0');
    }
    // The block stays where it is from here on: the records point into it, in the order the
    // texts were added.
    const char* at = recordTexts.data();
    // Each text takes its length plus one for the NUL. A name "a/b" with no other texts moves `at`
    // by 4; with a link target "c" the record moves it by 6.
    for (std::size_t i = 0; i < records.size(); ++i) {
        unlha_entry& r = records[i];
        r.name = at;
        at += r.name_length + 1;
        // Equal names share one text, and the stored length set in the first pass fits it too.
        r.stored_name = r.name;
        if (ownStored[i]) {
            r.stored_name = at;
            at += r.stored_name_length + 1;
        }
        // The NUL that ends the name doubles as an empty string, so link_target is never null.
        r.link_target = r.name + r.name_length;  // ""
        if (r.link_target_length > 0) {
            r.link_target = at;
            at += r.link_target_length + 1;
        }
    }
    // Has to be read before `opened` is moved into the shared pointer.
    walkResult = walkResultOf(opened);
    reader = std::make_shared<const ArchiveReader>(std::move(opened));
}

int unlha_archive::failWithMessages(int code) {
    std::string text = lha::outputTextToUtf8(messages);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    // A command can fail without a message line; the caller then gets the general text for the
    // code.
    if (text.empty()) text = unlha_result_text(code);
    message = std::move(text);
    return code;
}

int unlha_archive::fail(int code, const std::string& cp932Message) {
    // Control bytes and stray bytes are escaped while the text is still CP932, and the conversion
    // to UTF-8 follows.
    message = lha::outputTextToUtf8(lha::escapeOutputText(cp932Message));
    return code;
}

CommandOutput unlha_archive::output() {
    // Each new output drops the messages of the one before, so failWithMessages() speaks of the
    // latest operation only.
    messages.clear();
    // The sink holds `this`, so the output must not outlive the handle nor be used after the
    // handle is freed.
    CommandOutput out([this](lha::OutputKind kind, std::string_view text) {
        if (kind == lha::OutputKind::Message) messages.append(text);
    });
    // Never the process-wide callback of UnLha, which belongs to whoever runs commands.
    if (progress == nullptr) {
        // Answering true lets the work go on. Without any hook, CommandOutput would turn to the
        // process-wide callback.
        out.setProgressHook([](const lha::Progress&) { return true; });
        return out;
    }
    // Callback and user pointer are copied now; a change through unlha_set_progress() counts from
    // the next output().
    out.setProgressHook([fn = progress, user = progressUser](const lha::Progress& p) {
        bool exact = true;
        // The converted name lives only as long as this call, so a callback that wants to keep it
        // must copy it.
        const std::string name = lha::utf8Name(p.entryName, &exact);
        const unlha_progress report{p.entriesDone, p.entriesTotal, p.bytesDone, p.bytesTotal,
                                    name.c_str()};
        return fn(&report, user) != 0;
    });
    return out;
}

unsigned unlha_archive::threadCount() const {
    return threads == 0 ? lha::usableCores() : threads;
}

namespace {

// The handle reads through a copy of the caller's descriptor, which stays the caller's. When
// none can be made the handle is closed and says why.
int copyDescriptor(unlha_archive* a, int fd, lha::UniqueFd& own) {
    // F_DUPFD_CLOEXEC keeps the copy from being inherited by programs started with exec. A
    // duplicate shares its file offset with the caller's descriptor.
    own = lha::UniqueFd(fd >= 0 ? ::fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1);
    if (own.valid()) return UNLHA_OK;
    // Saved before reset() can make calls that change errno. For a negative descriptor no call was
    // made, so errno would say nothing and EBADF is used.
    const int error = fd >= 0 ? errno : EBADF;
    a->reset();
    return a->fail(UNLHA_CANNOT_OPEN,
                   "descriptor " + std::to_string(fd) + ": " + std::strerror(error));
}

}  // namespace

extern "C" {

unsigned unlha_version_number(void) {
    return UNLHA_VERSION_NUMBER;
}

const char* unlha_version_string(void) {
// Two levels are needed: the outer macro expands its argument to the number before the inner one
// quotes it. With one level the text would be the macro's name.
#define LHA_STRINGIFY2(x) #x
#define LHA_STRINGIFY(x) LHA_STRINGIFY2(x)
    return LHA_STRINGIFY(UNLHA_VERSION_MAJOR) "." LHA_STRINGIFY(
        UNLHA_VERSION_MINOR) "." LHA_STRINGIFY(UNLHA_VERSION_PATCH);
}

const char* unlha_result_text(int code) {
    // The texts are string literals, so a caller may keep the pointer for good.
    switch (code) {
        case UNLHA_OK:
            return "success";
        case UNLHA_BAD_COMMAND:
            return "bad command or argument";
        case UNLHA_CANNOT_OPEN:
            return "cannot open or read";
        case UNLHA_NOT_ARCHIVE:
            return "not an LHA archive";
        case UNLHA_NO_MATCH:
            return "no such entry";
        case UNLHA_CRC_ERROR:
            return "CRC error";
        case UNLHA_UNSUPPORTED_METHOD:
            return "unsupported method";
        case UNLHA_CANNOT_WRITE:
            return "cannot write";
        case UNLHA_UNSAFE_NAME:
            return "unsafe name refused";
        case UNLHA_BROKEN_ARCHIVE:
            return "broken archive";
        case UNLHA_LIMIT_EXCEEDED:
            return "beyond the engine's limits";
        case UNLHA_AMBIGUOUS_NAME:
            return "name selects entries in several folders";
        case UNLHA_NAME_ENCODING:
            return "name cannot be converted";
        case UNLHA_ARCHIVE_BUSY:
            return "archive busy or changed by another program";
        case UNLHA_CANCELLED:
            return "cancelled";
        case UNLHA_INTERNAL:
            return "internal error";
        default:
            return "unknown result code";
    }
}

unlha_archive* unlha_new(void) {
    // Not run through guarded(), as there is no handle yet to hold a message; null is the only
    // sign of failure.
    try {
        return new unlha_archive();
    } catch (...) {
        return nullptr;
    }
}

void unlha_free(unlha_archive* archive) {
    delete archive;
}

const char* unlha_error_message(const unlha_archive* archive) {
    // The pointer is good until a later call on the handle sets another message or the handle is
    // freed.
    return archive ? archive->message.c_str() : "no handle";
}

int unlha_walk_result(const unlha_archive* archive) {
    return archive ? archive->walkResult : UNLHA_BAD_COMMAND;
}

static int openWith(unlha_archive* a, lha::Result<ArchiveReader> opened, std::string shown) {
    // The new archive has already been tried by now, and the old one is dropped whether that
    // worked or not.
    a->reset();
    a->shownName = std::move(shown);
    if (!opened) {
        const Error e = opened.error();
        return a->fail(lha::resultFor(e, lha::Stage::Reading),
                       a->shownName + ": " + std::string(lha::whyNotOpened(e)));
    }
    a->takeReader(std::move(opened).value());
    // Damage partway is still a successful open: the entries before it can be used, the message
    // says where it lies, and unlha_walk_result() gives the code.
    if (a->walkResult != UNLHA_OK) {
        a->message = walkDamage(*a, *a->reader);
        return UNLHA_OK;
    }
    return a->succeed();
}

int unlha_open_path(unlha_archive* a, const char* path) {
    if (a == nullptr || path == nullptr) return UNLHA_BAD_COMMAND;
    return guarded(a, [&] {
        return openWith(a, ArchiveReader::open(std::string(path)), lha::shownPath(path));
    });
}

int unlha_open_fd(unlha_archive* a, int fd) {
    if (a == nullptr) return UNLHA_BAD_COMMAND;
    return guarded(a, [&] {
        lha::UniqueFd own;
        if (const int code = copyDescriptor(a, fd, own); code != UNLHA_OK) return code;
        return openWith(a, ArchiveReader::open(std::move(own)), "descriptor " + std::to_string(fd));
    });
}

int unlha_open_memory(unlha_archive* a, const void* data, size_t size) {
    if (a == nullptr || (data == nullptr && size > 0)) return UNLHA_BAD_COMMAND;
    return guarded(a, [&] {
        // Empty input may come with a null pointer. Pointing at this byte with size 0 lets it take
        // the same way as any other input.
        static const std::uint8_t kNothing = 0;
        const auto* bytes = data ? static_cast<const std::uint8_t*>(data) : &kNothing;
        return openWith(a, ArchiveReader::fromBytes({bytes, size}), "archive in memory");
    });
}

// A walk that hands each entry's record to `visit` and keeps none. Each record is made when the
// next header has been read (the last one once the walk has ended), so that it can say whether
// the archive ends inside its data.
static int walkWith(
    unlha_archive* a, unlha_entry_fn visit, void* user, std::string shown,
    const std::function<lha::Result<ArchiveReader>(const lha::EntryVisitor&)>& open) {
    // The handle keeps neither records nor reader after a walk, so calls that take an index find
    // no entry until the next open.
    a->reset();
    a->shownName = std::move(shown);
    // The entry waiting for its successor. With entries A, B and C, reading B gives out A, reading
    // C gives out B, and C follows after the walk.
    std::optional<Entry> held;
    std::size_t index = 0;
    bool stopped = false;
    unlha_archive::EntryText text;
    auto give = [&](const Entry& e, bool truncated) {
        const bool exact = entryTexts(e, text);
        const unlha_entry record = makeRecord(e, index++, text, exact, truncated);
        // The record and its texts are valid during this call only, because the next entry
        // overwrites `text`.
        stopped = visit(&record, user) == 0;
        return !stopped;
    };
    auto opened = open([&](const Entry& e) {
        const bool more = !held || give(*held, false);
        // Held even when the visitor has just asked to stop, which is why `stopped` is tested
        // again before the last entry is given out.
        held = e;
        return more;
    });
    if (!opened) {
        const Error e = opened.error();
        return a->fail(lha::resultFor(e, lha::Stage::Reading),
                       a->shownName + ": " + std::string(lha::whyNotOpened(e)));
    }
    // Only now is it known whether the archive ends inside this entry's data.
    if (held && !stopped) give(*held, opened->endsInCutEntry());
    if (stopped) {
        a->walkResult = UNLHA_CANCELLED;
        return a->fail(UNLHA_CANCELLED, a->shownName + ": cancelled");
    }
    if ((a->walkResult = walkResultOf(*opened)) != UNLHA_OK) {
        a->message = walkDamage(*a, *opened);
        return UNLHA_OK;
    }
    return a->succeed();
}

int unlha_walk_path(unlha_archive* a, const char* path, unlha_entry_fn visit, void* user) {
    if (a == nullptr || path == nullptr || visit == nullptr) return UNLHA_BAD_COMMAND;
    return guarded(a, [&] {
        return walkWith(a, visit, user, lha::shownPath(path), [&](const lha::EntryVisitor& each) {
            return ArchiveReader::open(std::string(path), each);
        });
    });
}

int unlha_walk_fd(unlha_archive* a, int fd, unlha_entry_fn visit, void* user) {
    if (a == nullptr || visit == nullptr) return UNLHA_BAD_COMMAND;
    return guarded(a, [&] {
        lha::UniqueFd own;
        if (const int code = copyDescriptor(a, fd, own); code != UNLHA_OK) return code;
        return walkWith(a, visit, user, "descriptor " + std::to_string(fd),
                        [&](const lha::EntryVisitor& each) {
                            // The descriptor is moved into the reader, so this lambda can be
                            // called once only.
                            return ArchiveReader::open(std::move(own), each);
                        });
    });
}

size_t unlha_entry_count(const unlha_archive* a) {
    return a ? a->records.size() : 0;
}

const unlha_entry* unlha_entry_at(const unlha_archive* a, size_t index) {
    if (a == nullptr || index >= a->records.size()) return nullptr;
    // The pointer holds until the next open or walk on this handle, or until the handle is freed.
    return &a->records[index];
}

int unlha_find_entry(const unlha_archive* a, const char* name, size_t* index) {
    if (a == nullptr || name == nullptr) return UNLHA_BAD_COMMAND;
    // Trailing slashes are dropped, so "dir//" looks for "dir"; a lone "/" stays as it is.
    std::string_view wanted(name);
    while (wanted.size() > 1 && wanted.back() == '/') wanted.remove_suffix(1);
    // Runs from the last entry to the first, so of several entries with one name the latest in the
    // archive is found.
    for (std::size_t i = a->records.size(); i-- > 0;) {
        if (std::string_view(a->records[i].name, a->records[i].name_length) == wanted) {
            if (index) *index = i;
            return UNLHA_OK;
        }
    }
    return UNLHA_NO_MATCH;
}

void unlha_set_progress(unlha_archive* a, unlha_progress_fn callback, void* user) {
    if (a == nullptr) return;
    a->progress = callback;
    a->progressUser = user;
}

int unlha_set_threads(unlha_archive* a, unsigned threads) {
    // A refused count leaves the earlier setting in place; 0 is accepted and means every usable
    // core.
    if (a == nullptr || threads > 256) return UNLHA_BAD_COMMAND;
    a->threads = threads;
    return UNLHA_OK;
}

}  // extern "C"

// ---- Streams --------------------------------------------------------------------------------

// The decoder pushes its output; a stream is pulled. The entry is decoded on a thread of its
// own into a short queue (a few MiB at most), which read() drains. The last byte is held back
// until the CRC is known, so that whoever reads the data to its end learns of a bad CRC before
// having all of it.
struct unlha_stream {
    // An own share, so that the stream can be read after its handle is reset or freed.
    std::shared_ptr<const ArchiveReader> reader;
    Entry entry;
    std::string shownName;

    // Guards what both threads touch: queue, queued, handedOut, done, closing and status. The
    // other changing members belong to the thread that reads the stream.
    std::mutex mutex;
    // Serves both directions, the decoder waiting for room and the reader waiting for data, so
    // each change wakes all waiters.
    std::condition_variable changed;
    std::deque<std::vector<std::uint8_t>> queue;
    // Bytes of the front block already handed out.
    std::size_t frontOffset = 0;
    // Bytes in the queue not yet handed out, with the used part of the front block left out.
    std::size_t queued = 0;
    std::uint64_t handedOut = 0;
    bool started = false;
    // Set together with `status` under the lock; before that `status` says nothing about the
    // entry.
    bool done = false;
    bool closing = false;
    lha::Status status;
    std::thread worker;

    // Once set, every later read returns it again.
    int error = UNLHA_OK;
    std::string message;

    // The worker uses the members of this object, so it has to be joined before they go. A decoder
    // waiting for room wakes at once; a busy one is noticed at its next write, and closing takes
    // until then.
    ~unlha_stream() {
        {
            std::lock_guard lock(mutex);
            closing = true;
        }
        changed.notify_all();
        if (worker.joinable()) worker.join();
    }

    class QueueSink final : public lha::OutputSink {
      public:
        explicit QueueSink(unlha_stream& s) : s_(s) {}
        lha::Status write(std::span<const std::uint8_t> data) override {
            constexpr std::size_t kQueueLimit = 4u << 20;
            std::unique_lock lock(s_.mutex);
            // Room is tested before the block is added, so the queue can pass the limit by one
            // block: with one byte short of 4 MiB queued, a 64 KiB write still goes in.
            s_.changed.wait(lock, [&] { return s_.closing || s_.queued < kQueueLimit; });
            // The error stops the decoder, which lets the destructor's join() return.
            if (s_.closing) return Error::Cancelled;
            // Copied, because the decoder may reuse its buffer as soon as this returns.
            s_.queue.emplace_back(data.begin(), data.end());
            s_.queued += data.size();
            lock.unlock();
            s_.changed.notify_all();
            return {};
        }

      private:
        unlha_stream& s_;
    };

    void start() {
        // Set before the thread exists. If creating it throws, unlha_stream_read() records an
        // error that every later read returns, so no second start is tried.
        started = true;
        worker = std::thread([this] {
            lha::Status s;
            try {
                QueueSink sink(*this);
                s = lha::readEntryData(*reader, entry, sink);
            } catch (...) {
                // An exception leaving a thread's function would end the process, so whatever was
                // thrown is reported as LimitExceeded.
                s = Error::LimitExceeded;
            }
            {
                std::lock_guard lock(mutex);
                status = s;
                done = true;
            }
            changed.notify_all();
        });
    }
};

extern "C" {

int unlha_stream_open(unlha_archive* a, size_t index, unlha_stream** stream) {
    // Cleared before any check, so the caller holds null after every failure.
    if (stream) *stream = nullptr;
    if (a == nullptr || stream == nullptr) return UNLHA_BAD_COMMAND;
    return guarded(a, [&] {
        if (!a->reader || index >= a->records.size())
            return a->fail(UNLHA_NO_MATCH, "entry " + std::to_string(index) + ": no such entry");
        auto s = std::make_unique<unlha_stream>();
        s->reader = a->reader;
        s->entry = a->reader->entries()[index];
        s->shownName = s->entry.path;
        *stream = s.release();
        return a->succeed();
    });
}

int unlha_stream_read(unlha_stream* s, void* buffer, size_t size, size_t* got) {
    if (got) *got = 0;
    if (s == nullptr || got == nullptr || (buffer == nullptr && size > 0)) return UNLHA_BAD_COMMAND;
    if (s->error != UNLHA_OK) return s->error;
    try {
        // Decoding begins with the first read; a stream that is opened and closed unread costs no
        // thread.
        if (!s->started) s->start();
        std::unique_lock lock(s->mutex);
        auto* out = static_cast<std::uint8_t*>(buffer);
        // What may go now: everything once the decoder has finished, else all but the entry's
        // last byte.
        const auto available = [&]() -> std::size_t {
            // For an entry of 10 bytes with 4 handed out and 6 queued, 5 may go now. The tenth
            // waits until the decoder is done and its status is known.
            if (s->done || s->handedOut + s->queued < s->entry.originalSize) return s->queued;
            return s->queued > 0 ? s->queued - 1 : 0;
        };
        // A read of size 0 does not wait. An empty entry has nothing available, so its first read
        // waits for `done` and then gives 0 bytes, which is also how the end of the data shows.
        s->changed.wait(lock, [&] { return s->done || available() > 0 || size == 0; });
        // A failed entry gives out nothing more, not even bytes that were decoded before the
        // failure and are still queued.
        if (s->done && !s->status) {
            const Error e = s->status.error();
            s->error = lha::resultFor(e, lha::Stage::Reading);
            s->message = lha::outputTextToUtf8(
                lha::escapeOutputText(s->shownName + ": " + std::string(lha::describe(e))));
            s->queue.clear();
            s->queued = 0;
            return s->error;
        }
        std::size_t given = 0;
        // Never more than `queued`, so the queue cannot run empty inside the loop. With blocks of
        // 3 and 5 bytes and a take of 4, the first block goes whole and is popped, then one byte
        // of the second goes and frontOffset is 1.
        std::size_t take = std::min(size, available());
        while (take > 0) {
            auto& front = s->queue.front();
            const std::size_t n = std::min(take, front.size() - s->frontOffset);
            std::memcpy(out + given, front.data() + s->frontOffset, n);
            given += n;
            take -= n;
            s->frontOffset += n;
            s->queued -= n;
            s->handedOut += n;
            if (s->frontOffset == front.size()) {
                s->queue.pop_front();
                s->frontOffset = 0;
            }
        }
        lock.unlock();
        // Tells a decoder that is waiting for room that bytes have left the queue.
        s->changed.notify_all();
        *got = given;
        return UNLHA_OK;
    } catch (const std::bad_alloc&) {
        return s->error = UNLHA_LIMIT_EXCEEDED;
    } catch (...) {
        return s->error = UNLHA_INTERNAL;
    }
}

const char* unlha_stream_error_message(const unlha_stream* s) {
    return s ? s->message.c_str() : "no stream";
}

void unlha_stream_close(unlha_stream* s) {
    delete s;
}

}  // extern "C"

namespace {

// Writes to the caller's descriptor and never closes it.
class FdSink final : public lha::OutputSink {
  public:
    explicit FdSink(int fd) : fd_(fd) {}
    lha::Status write(std::span<const std::uint8_t> data) override {
        // write() may take fewer bytes than asked, on a pipe for instance: if 4096 of 65536 go
        // out, the next round offers the remaining 61440.
        while (!data.empty()) {
            const ssize_t n = ::write(fd_, data.data(), data.size());
            if (n < 0 && errno == EINTR) continue;
            // A return of 0 counts as failure too, since trying again without progress could loop
            // forever.
            if (n <= 0) {
                // Lets unlha_read_to_fd() tell a failed output from a failed archive, which
                // Error::Io alone does not.
                failedWriting = true;
                return Error::Io;
            }
            data = data.subspan(static_cast<std::size_t>(n));
        }
        return {};
    }
    bool failedWriting = false;

  private:
    int fd_;
};

}  // namespace

extern "C" {

int unlha_read_to_fd(unlha_archive* a, size_t index, int fd) {
    if (a == nullptr) return UNLHA_BAD_COMMAND;
    return guarded(a, [&] {
        // There is no reader after a failed open or after a walk, so every index is refused then.
        if (!a->reader || index >= a->records.size())
            return a->fail(UNLHA_NO_MATCH, "entry " + std::to_string(index) + ": no such entry");
        const Entry& entry = a->reader->entries()[index];
        FdSink sink(fd);
        CommandOutput output = a->output();
        output.progressStart(1, entry.originalSize);
        output.progressEntry(entry.path);
        // Answers false once the callback has asked to stop, which is what ends the reading.
        const lha::ByteProgress progress = [&](std::uint64_t n) { return output.progressBytes(n); };
        const lha::Status s = lha::readEntryData(*a->reader, entry, sink, progress);
        if (!s) {
            // Tested first, so a stop on request is not reported as a read or write failure.
            if (s.error() == Error::Cancelled) return a->fail(UNLHA_CANCELLED, "cancelled");
            const int code = sink.failedWriting
                                 ? int{UNLHA_CANNOT_WRITE}
                                 : int{lha::resultFor(s.error(), lha::Stage::Reading)};
            return a->fail(code, entry.path + ": " +
                                     (sink.failedWriting ? std::string(std::strerror(errno))
                                                         : std::string(lha::describe(s.error()))));
        }
        output.progressEntryDone();
        // Forces a last report, so the callback sees the final counts even if the entry was too
        // small to bring one earlier.
        output.progressFinish();
        return a->succeed();
    });
}

int unlha_test(unlha_archive* a, const size_t* indices, size_t count) {
    if (a == nullptr) return UNLHA_BAD_COMMAND;
    return guarded(a, [&] {
        if (!a->reader) return a->fail(UNLHA_BAD_COMMAND, "no archive open");
        std::vector<std::size_t> chosen;
        if (int r = selectIndices(a, indices, count, chosen); r != UNLHA_OK) return r;
        CommandOutput output = a->output();
        const int r = lha::testSelected(*a->reader, a->shownName, chosen, a->threadCount(), output);
        // After success the message is cleared, so lines noted along the way reach the caller only
        // when the test fails.
        return r == UNLHA_OK ? a->succeed() : a->failWithMessages(r);
    });
}

int unlha_extract(unlha_archive* a, const char* destination, const size_t* indices, size_t count,
                  int existing, unsigned flags) {
    if (a == nullptr) return UNLHA_BAD_COMMAND;
    return guarded(a, [&] {
        if (!a->reader) return a->fail(UNLHA_BAD_COMMAND, "no archive open");
        // The range test relies on the UNLHA_EXISTING_ values lying between SKIP and FAIL. Unknown
        // flag bits are refused, not ignored, so a caller learns that an option has no effect
        // here.
        if (existing < UNLHA_EXISTING_SKIP || existing > UNLHA_EXISTING_FAIL ||
            (flags & ~(UNLHA_EXTRACT_FLAT | UNLHA_EXTRACT_MACBINARY_WHOLE)) != 0)
            return a->fail(UNLHA_BAD_COMMAND, "extract: unknown option");
        // A null destination becomes an empty folder name, which messages show as ".".
        const std::string folder = destination ? destination : "";
        const std::string shown = lha::shownPath(folder.c_str());
        std::vector<std::size_t> chosen;
        if (int r = selectIndices(a, indices, count, chosen); r != UNLHA_OK) return r;
        lha::ExtractOptions options;
        // REPLACE sets this option and FAIL is passed to extractSelected() on its own; SKIP leaves
        // both false.
        options.overwrite = existing == UNLHA_EXISTING_REPLACE;
        options.keepFolders = (flags & UNLHA_EXTRACT_FLAT) == 0;
        options.keepMacBinary = (flags & UNLHA_EXTRACT_MACBINARY_WHOLE) != 0;
        CommandOutput output = a->output();
        const int r = lha::extractSelected(
            *a->reader, a->shownName, chosen, folder, shown.empty() ? std::string(".") : shown,
            options, existing == UNLHA_EXISTING_FAIL, a->threadCount(), output);
        return r == UNLHA_OK ? a->succeed() : a->failWithMessages(r);
    });
}

static int convertText(const char* in, char* out, size_t size, size_t* needed,
                       std::optional<std::string> (*convert)(std::string_view)) {
    // Stays 0 when the text does not convert. Otherwise it becomes the length without the NUL,
    // even if `out` is too small, so a first call with a null `out` and size 0 can ask for it.
    if (needed) *needed = 0;
    if (in == nullptr || (out == nullptr && size > 0)) return UNLHA_BAD_COMMAND;
    try {
        auto converted = convert(in);
        if (!converted) return UNLHA_NAME_ENCODING;
        if (needed) *needed = converted->size();
        // The NUL needs room as well: a text of 5 bytes fits from size 6 on. Nothing is written to
        // `out` when it does not fit.
        if (converted->size() >= size) return UNLHA_LIMIT_EXCEEDED;
        std::memcpy(out, converted->c_str(), converted->size() + 1);
        return UNLHA_OK;
    } catch (const std::bad_alloc&) {
        return UNLHA_LIMIT_EXCEEDED;
    } catch (...) {
        return UNLHA_INTERNAL;
    }
}

int unlha_utf8_to_cp932(const char* utf8, char* out, size_t size, size_t* needed) {
    // A lambda without captures converts to the plain function pointer that convertText() takes.
    return convertText(utf8, out, size, needed,
                       [](std::string_view t) { return lha::utf8ToCp932Exact(t); });
}

int unlha_cp932_to_utf8(const char* cp932, char* out, size_t size, size_t* needed) {
    return convertText(cp932, out, size, needed,
                       [](std::string_view t) { return lha::cp932ExactToUtf8(t); });
}

int unlha_quote_argument(const char* argument, char* out, size_t size, size_t* needed) {
    return convertText(argument, out, size, needed, [](std::string_view t) {
        // Always a filled optional, so quoting never ends in UNLHA_NAME_ENCODING.
        return std::optional<std::string>(lha::quoteArgument(t));
    });
}

}  // extern "C"
