// Safe extraction. Every folder below the destination is opened with O_NOFOLLOW from its
// parent's descriptor, so a symlink left by the archive (or anyone) is never walked through.
#include "archive/extractor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <optional>
#include <unordered_set>

#include "archive/atomic_file.h"
#include "archive/macbinary.h"
#include "archive/path_hash.h"
#include "archive/safe_path.h"
#include "lha/codepage.h"

namespace lha {
namespace {

constexpr mode_t kPermissionBits = 0777;  // never set-user-id, set-group-id or sticky

// Buffers decoded chunks into large writes.
class FileSink final : public OutputSink {
  public:
    explicit FileSink(int fd) : fd_(fd) {}
    Status write(std::span<const std::uint8_t> data) override {
        // Large chunks (the decoders hand over whole windows) skip the copy, after what is
        // buffered so the order stays.
        const bool large = data.size() >= kBufferSize / 4;
        if (!buffer_.empty() && (large || buffer_.size() + data.size() > kBufferSize)) {
            if (auto s = flush(); !s) return s;
        }
        if (large) return writeAll(fd_, data);
        buffer_.insert(buffer_.end(), data.begin(), data.end());
        return {};
    }
    Status flush() {
        auto s = writeAll(fd_, buffer_);
        buffer_.clear();
        return s;
    }

  private:
    static constexpr std::size_t kBufferSize = 1u << 20;
    int fd_;
    std::vector<std::uint8_t> buffer_;
};

std::string joined(const std::vector<std::string>& components, std::size_t count) {
    std::string path;
    for (std::size_t i = 0; i < count; ++i) {
        if (i) path.push_back('/');
        path += components[i];
    }
    return path;
}

std::vector<std::string> splitTarget(const std::string& target) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= target.size()) {
        std::size_t slash = target.find('/', start);
        if (slash == std::string::npos) slash = target.size();
        parts.push_back(target.substr(start, slash - start));
        start = slash + 1;
    }
    return parts;
}

void setTimes(int fd, std::int64_t mtime) {
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(mtime);
    times[1].tv_nsec = 0;
    ::futimens(fd, times);
}

// The stored mode's permission bits when they are Unix's. Other systems' bits mean something
// else (OS-9's 047 is owner read, write and execute plus public execute) and are not taken:
// such files get the default permissions.
std::optional<mode_t> storedPermissions(const Entry& entry) {
    if (!entry.unixMode || entry.osId != 'U') return std::nullopt;
    return static_cast<mode_t>(*entry.unixMode) & kPermissionBits;
}

mode_t fileMode(const Entry& entry, mode_t umask) {
    if (auto stored = storedPermissions(entry)) return *stored;
    // DOS read-only attribute without Unix bits.
    const mode_t mode = (entry.dosAttribute & 0x01) ? 0444 : 0666;
    return mode & ~umask;
}

// A run is the files of one folder, closed after this much data: threads that create files in
// one folder wait for each other on its lock, so a folder's files are made by one thread unless
// their data is large enough to be worth more threads (decoding, not the folder, takes their
// time). Enough runs for every thread, each large enough that handing it over costs nothing.
constexpr std::uint64_t kRunBytes = 1u << 20;

}  // namespace

Result<Extractor> Extractor::open(const std::string& destination, ExtractOptions options) {
    Extractor extractor;
    extractor.options_ = options;
    const std::string path = destination.empty() ? std::string(".") : destination;
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        // Create the missing destination and its parents (the user named it; links in it are
        // the user's own and are followed).
        std::string prefix;
        std::size_t at = 0;
        while (at != std::string::npos) {
            at = path.find('/', at + 1);
            prefix = path.substr(0, at);
            if (!prefix.empty() && ::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST)
                return Error::Io;
        }
        fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    if (fd < 0) return Error::Io;
    extractor.root_ = UniqueFd(fd);
    extractor.folders_ = extractor.folderCache();
    return extractor;
}

Result<int> FolderCache::open(const std::vector<std::string>& components, std::size_t count,
                              bool create) {
    std::size_t kept = 0;
    while (kept < count && kept < names_.size() && names_[kept] == components[kept]) ++kept;
    names_.resize(kept);
    folders_.resize(kept);
    clean_.resize(kept + 1);
    hashes_.resize(kept + 1);
    // Only the deepest levels keep their descriptor: a shallower one left open again from the
    // nearest one still open (or the destination), as it was first opened.
    std::size_t from = kept;
    while (from > 0 && !folders_[from - 1].valid()) --from;
    for (std::size_t i = from; i < count; ++i) {
        const int parent = i == 0 ? root_ : folders_[i - 1].get();
        std::uint64_t hash = 0;
        if (i < kept) {
            hash = hashes_[i + 1];
        } else {
            PathHash path(hashes_[i]);
            if (i > 0) path.add('/');
            path.add(components[i]);
            hash = path.value();
        }
        auto next = openLevel(parent, components[i], hash, create && i >= kept);
        if (!next) return next.error();
        if (i < kept) {
            folders_[i] = UniqueFd(next->fd);
        } else {
            names_.push_back(components[i]);
            folders_.emplace_back(next->fd);
            clean_.push_back(next->made);
            hashes_.push_back(hash);
        }
        if (i >= kOpenLevels) folders_[i - kOpenLevels].reset();
    }
    return count == 0 ? root_ : folders_[count - 1].get();
}

Result<FolderCache::Opened> FolderCache::openLevel(int parent, const std::string& folder,
                                                   std::uint64_t hash, bool create) {
    const char* name = folder.c_str();
    const auto openIt = [&] {
        return ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    };
    // Made first when new to this extraction, opened first when it made or met the folder
    // already: a wrong guess (a folder there before, or removed meanwhile) costs one call.
    bool known = !create;
    if (create && ledger_) {
        const std::lock_guard lock(ledger_->mutex);
        known = ledger_->clean.count(hash) != 0;
    }
    Opened opened;
    opened.fd = known ? openIt() : -1;
    if (opened.fd < 0 && create && (!known || errno == ENOENT)) {
        opened.made = ::mkdirat(parent, name, 0777) == 0;
        if (!opened.made && errno != EEXIST) return Error::Io;
        opened.fd = openIt();
    }
    if (opened.fd < 0) {
        // A symlink where a folder should be is refused; a file there is only in the way.
        struct stat st {};
        const bool isLink =
            ::fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
        return isLink ? Error::UnsafeName : Error::Io;
    }
    // A folder this extraction made holds no temporary file of a killed run.
    if (create && ledger_) ledger_->note(hash, opened.made);
    return opened;
}

void FolderCache::cleanOnce(std::size_t count) {
    // clean_[count] is the folder of `count` components; the destination's is clean_[0].
    if (count < clean_.size() && clean_[count]) return;
    const bool clean = ledger_ && ledger_->note(hashes_[count], true);
    if (!clean) removeStaleTempFiles(count == 0 ? root_ : folders_[count - 1].get());
    if (count < clean_.size()) clean_[count] = true;
}

namespace {

// Level-0 writers store the root folder itself as a directory entry without a name.
// (Or as "." / "./": the destination itself.)
bool isRootFolder(const Entry& entry) {
    return entry.isDirectory && entry.path.find_first_not_of("./") == std::string::npos &&
           entry.path.find("..") == std::string::npos;
}

}  // namespace

Result<std::vector<std::string>> Extractor::targetComponents(const Entry& entry) const {
    auto components = safeComponents(entry);
    if (!components) return components.error();
    if (components->empty()) return Error::UnsafeName;
    if (!options_.keepFolders && !entry.isDirectory)
        components->erase(components->begin(), components->end() - 1);
    else if (auto s = checkPathLimits(*components); !s)
        return s.error();
    return components;
}

ExtractPlan Extractor::plan(const std::vector<const Entry*>& entries) const {
    ExtractPlan plan;
    plan.onCallingThread.assign(entries.size(), false);
    // Folded paths met, of files and of the folders entries need, by hash: a path's folders cost
    // one pass over it, however deep, and a large archive's paths are not held twice. A hash two
    // paths share costs only the threads (the entry met second goes to the calling thread, which
    // compares the paths themselves).
    std::unordered_set<std::uint64_t> seen, folders;
    std::vector<std::uint64_t> files;
    std::string runFolder;
    std::uint64_t runBytes = 0;
    std::size_t runFiles = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (plan.runStarts.empty()) plan.runStarts.push_back(0);
        const Entry* entry = entries[i];
        auto parts = entry && !isRootFolder(*entry)
                         ? targetComponents(*entry)
                         : Result<std::vector<std::string>>(Error::UnsafeName);
        const bool isFile = entry && !entry->isDirectory && !entry->isSymlink;
        bool calling = !isFile || !parts;
        if (parts) {
            const bool makesFolders = options_.keepFolders || !entry->isDirectory;
            const std::size_t depth = entry->isDirectory ? parts->size() : parts->size() - 1;
            PathHash hash;
            for (std::size_t k = 0; k < parts->size(); ++k) {
                if (k) hash.add('/');
                for (char c : (*parts)[k])
                    hash.add(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
                if (makesFolders && k < depth) folders.insert(hash.value());
            }
            // A path met before: the earlier entry decides what happens to this one.
            if (!seen.insert(hash.value()).second) calling = true;
            if (isFile) files.push_back(hash.value());
        }
        plan.onCallingThread[i] = calling;
        if (calling) continue;
        std::string folder = joined(*parts, parts->size() - 1);
        if (runFiles > 0 && (folder != runFolder || runBytes >= kRunBytes)) {
            plan.runStarts.push_back(i);
            runBytes = 0;
            runFiles = 0;
        }
        if (runFiles == 0) runFolder = std::move(folder);
        runBytes += entry->originalSize;
        ++runFiles;
    }
    for (const std::uint64_t file : files)
        if (folders.count(file) != 0) plan.parallel = false;
    return plan;
}

Result<ExtractOutcome> Extractor::extractFile(ExtractThread& thread, const ArchiveReader& reader,
                                              const Entry& entry, const ByteProgress& progress) {
    auto parts = targetComponents(entry);
    if (!parts) return parts.error();
    auto folder = thread.folders.open(*parts, parts->size() - 1, true);
    if (!folder) return folder.error();
    thread.folders.cleanOnce(parts->size() - 1);
    return writeFile(reader, entry, *folder, parts->back(), thread.packed, progress);
}

void Extractor::makeFolderOf(ExtractThread& thread, const Entry& entry) const {
    if (auto parts = targetComponents(entry); parts && !parts->empty())
        (void)thread.folders.open(*parts, parts->size() - 1, true);
}

Result<ExtractOutcome> Extractor::extract(const ArchiveReader& reader, const Entry& entry,
                                          const ByteProgress& progress) {
    if (isRootFolder(entry)) return ExtractOutcome::SkippedFolder;
    auto components = targetComponents(entry);
    if (!components) return components.error();
    auto& parts = *components;
    if (!pendingLinkAt_.empty()) {
        // An entry that comes after a link of the same path replaces it, as if in order.
        if (auto it = pendingLinkAt_.find(joined(parts, parts.size()));
            it != pendingLinkAt_.end()) {
            pendingLinks_[it->second].entry = nullptr;
            pendingLinkAt_.erase(it);
        }
    }

    if (entry.isDirectory) {
        if (!options_.keepFolders) return ExtractOutcome::SkippedFolder;
        if (auto folder = folders_.open(parts, parts.size(), true); !folder) return folder.error();
        const auto stored = storedPermissions(entry);
        pendingFolders_.push_back({parts, static_cast<std::uint16_t>(stored.value_or(0)),
                                   stored.has_value(), entry.mtime});
        return ExtractOutcome::Written;
    }
    auto folder = folders_.open(parts, parts.size() - 1, true);
    if (!folder) return folder.error();
    if (entry.isSymlink) {
        // Made last, so that no file or folder of the archive is ever written through a link of
        // the archive, and each target is checked against the finished tree.
        pendingLinkAt_[joined(parts, parts.size())] = pendingLinks_.size();
        pendingLinks_.push_back({&entry, std::move(parts)});
        return ExtractOutcome::Deferred;
    }
    folders_.cleanOnce(parts.size() - 1);
    return writeFile(reader, entry, *folder, parts.back(), packed_, progress);
}

Result<ExtractOutcome> Extractor::writeFile(const ArchiveReader& reader, const Entry& entry,
                                            int folder, const std::string& name,
                                            PackedWindow& packed, const ByteProgress& progress) {
    if (!options_.overwrite) {
        // Checked first so that no time is spent decoding a file that is kept; the rename
        // below refuses one that appears meanwhile. (Replacing a folder fails at the rename.)
        struct stat existing {};
        if (::fstatat(folder, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0)
            return S_ISDIR(existing.st_mode)
                       ? Result<ExtractOutcome>(Error::Io)
                       : Result<ExtractOutcome>(ExtractOutcome::SkippedExisting);
    }

    // Created with its final mode when the umask leaves that mode whole (and the owner may
    // read it, which the stale-file clean-up of a named temporary file needs), saving an fchmod
    // per file.
    const mode_t mode = fileMode(entry, umask_);
    const bool modeNeedsFix = (mode & ~umask_) != mode || (mode & S_IRUSR) == 0;
    auto temp = NewFile::create(folder, modeNeedsFix ? 0600 : mode);
    if (!temp) return temp.error();
    FileSink sink(temp->fd());
    MacBinarySink unwrap(sink, entry, !options_.keepMacBinary);
    Status status = readEntryData(reader, entry, unwrap, progress, secondThread_, &packed);
    if (status) status = unwrap.finish();
    if (status) status = sink.flush();
    if (!status) return status.error();  // the temporary file goes with `temp`
    if (modeNeedsFix) ::fchmod(temp->fd(), mode);
    setTimes(temp->fd(), entry.mtime);
    auto renamed = temp->place(name, options_.overwrite);
    if (!renamed) return renamed.error();
    return *renamed ? ExtractOutcome::Written : ExtractOutcome::SkippedExisting;
}

Status Extractor::checkLinkTarget(const std::vector<std::string>& linkFolder,
                                  const std::string& target) {
    if (target.empty() || target.front() == '/') return Error::UnsafeName;
    // Walked on the real file system from the link's folder. Each component must be a real
    // folder (then ".." is its real parent), missing, or the last one; only a missing one is
    // followed by name, since a later link may take its place and then ".." would climb from
    // wherever that link leads.
    std::vector<std::string> at = linkFolder;
    bool onDisk = true;
    const auto parts = splitTarget(target);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (at.empty() || !onDisk) return Error::UnsafeName;
            at.pop_back();
            continue;
        }
        const bool last = i + 1 == parts.size();
        if (onDisk) {
            auto folder = folders_.open(at, at.size(), false);
            if (!folder) return Error::UnsafeName;
            struct stat st {};
            if (::fstatat(*folder, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno != ENOENT) return Error::Io;
                onDisk = false;
            } else if (S_ISLNK(st.st_mode)) {
                // A link to a link is fine when we made and checked that one; passing through
                // any link is not.
                at.push_back(part);
                if (!last || linksMade_.count(joined(at, at.size())) == 0) return Error::UnsafeName;
                continue;
            } else if (!S_ISDIR(st.st_mode)) {
                onDisk = false;  // a file: nothing resolves below it, but a later link may
            }
        }
        at.push_back(part);
    }
    return {};
}

Result<ExtractOutcome> Extractor::writeSymlink(const Entry& entry,
                                               const std::vector<std::string>& components) {
    if (entry.linkTarget().empty()) return Error::BadHeader;
    auto target = cp932ExactToUtf8(entry.linkTarget());
    if (!target) return Error::NameEncoding;
    if (target->size() > kMaxPathBytes) return Error::PathTooLong;  // symlinkat's own limit
    const std::vector<std::string> linkFolder(components.begin(), components.end() - 1);
    auto folder = folders_.open(linkFolder, linkFolder.size(), false);
    if (!folder) return folder.error();
    if (auto s = checkLinkTarget(linkFolder, *target); !s) return s.error();
    // checkLinkTarget may have walked elsewhere; the descriptor is borrowed from that cache.
    folder = folders_.open(linkFolder, linkFolder.size(), false);
    if (!folder) return folder.error();
    const std::string& name = components.back();
    struct stat existing {};
    if (::fstatat(*folder, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISDIR(existing.st_mode)) return Error::Io;
        if (!options_.overwrite) return ExtractOutcome::SkippedExisting;
        // A link is made in one step, so a killed run leaves either the old name or nothing.
        if (::unlinkat(*folder, name.c_str(), 0) != 0 && errno != ENOENT) return Error::Io;
    }
    if (::symlinkat(target->c_str(), *folder, name.c_str()) != 0)
        return errno == EEXIST ? Result<ExtractOutcome>(ExtractOutcome::SkippedExisting)
                               : Result<ExtractOutcome>(Error::Io);
    linksMade_.insert(joined(components, components.size()));
    return ExtractOutcome::Written;
}

Status Extractor::finish(const LinkReport& report) {
    for (const PendingLink& link : pendingLinks_) {
        if (link.entry == nullptr) continue;  // replaced by a later entry of the same path
        const auto outcome = writeSymlink(*link.entry, link.components);
        if (report) report(*link.entry, outcome);
    }
    pendingLinks_.clear();
    pendingLinkAt_.clear();
    Status result;
    // Deepest first, so a read-only parent is closed after its children got their times.
    for (auto it = pendingFolders_.rbegin(); it != pendingFolders_.rend(); ++it) {
        auto folder = folders_.open(it->components, it->components.size(), false);
        if (!folder) {
            result = folder.error();
            continue;
        }
        // The owner keeps full access: later commands extract more entries into the folder.
        if (it->hasMode)
            ::fchmod(*folder, (static_cast<mode_t>(it->mode) & kPermissionBits) | S_IRWXU);
        setTimes(*folder, it->mtime);
    }
    pendingFolders_.clear();
    return result;
}

}  // namespace lha
