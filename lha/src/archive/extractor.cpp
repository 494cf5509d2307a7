// Safe extraction. Every folder below the destination is opened with O_NOFOLLOW from its
// parent's descriptor, so a symlink left by the archive (or anyone) is never walked through.
#include "archive/extractor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

#include "archive/safe_path.h"
#include "lha/codepage.h"

namespace lha {
namespace {

constexpr mode_t kPermissionBits = 0777;  // never set-user-id, set-group-id or sticky

// Read once: umask() can only be read by setting it.
mode_t currentUmask() {
    static const mode_t mask = [] {
        const mode_t m = ::umask(0);
        ::umask(m);
        return m;
    }();
    return mask;
}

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
        if (large) return writeAll(data);
        buffer_.insert(buffer_.end(), data.begin(), data.end());
        return {};
    }
    Status flush() {
        auto s = writeAll(buffer_);
        buffer_.clear();
        return s;
    }

  private:
    static constexpr std::size_t kBufferSize = 1u << 20;
    Status writeAll(std::span<const std::uint8_t> data) {
        while (!data.empty()) {
            const ssize_t n = ::write(fd_, data.data(), data.size());
            if (n < 0) {
                if (errno == EINTR) continue;
                return Error::Io;
            }
            data = data.subspan(static_cast<std::size_t>(n));
        }
        return {};
    }
    int fd_;
    std::vector<std::uint8_t> buffer_;
};

std::string temporaryName(const std::string& name) {
    static std::mt19937_64 random{std::random_device{}()};
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".%016llx", static_cast<unsigned long long>(random()));
    // Keep the temporary name short enough for NAME_MAX whatever the entry's name.
    return "." + name.substr(0, 200) + suffix + ".tmp";
}

void setTimes(int fd, std::int64_t mtime) {
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(mtime);
    times[1].tv_nsec = 0;
    ::futimens(fd, times);
}

mode_t fileMode(const Entry& entry) {
    if (entry.unixMode) return static_cast<mode_t>(*entry.unixMode) & kPermissionBits;
    // DOS read-only attribute without Unix bits.
    const mode_t mode = (entry.dosAttribute & 0x01) ? 0444 : 0666;
    return mode & ~currentUmask();
}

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
    return extractor;
}

Result<int> Extractor::openFolder(const std::vector<std::string>& components, std::size_t count,
                                  bool create) {
    std::size_t kept = 0;
    while (kept < count && kept < openNames_.size() && openNames_[kept] == components[kept]) ++kept;
    openNames_.resize(kept);
    openFolders_.resize(kept);
    for (std::size_t i = kept; i < count; ++i) {
        const int parent = i == 0 ? root_.get() : openFolders_[i - 1].get();
        const char* name = components[i].c_str();
        if (create && ::mkdirat(parent, name, 0777) != 0 && errno != EEXIST) return Error::Io;
        const int next = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            // A symlink where a folder should be is refused; a file there is only in the way.
            struct stat st {};
            const bool isLink =
                ::fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
            return isLink ? Error::UnsafeName : Error::Io;
        }
        openNames_.push_back(components[i]);
        openFolders_.emplace_back(next);
    }
    return count == 0 ? root_.get() : openFolders_[count - 1].get();
}

Result<ExtractOutcome> Extractor::extract(const ArchiveReader& reader, const Entry& entry,
                                          const ByteProgress& progress) {
    // Level-0 writers store the root folder itself as a directory entry without a name.
    // (Or as "." / "./": the destination itself.)
    if (entry.isDirectory && entry.path.find_first_not_of("./") == std::string::npos &&
        entry.path.find("..") == std::string::npos)
        return ExtractOutcome::SkippedFolder;
    auto components = safeComponents(entry);
    if (!components) return components.error();
    auto& parts = *components;

    if (entry.isDirectory) {
        if (!options_.keepFolders) return ExtractOutcome::SkippedFolder;
        if (auto folder = openFolder(parts, parts.size(), true); !folder) return folder.error();
        pendingFolders_.push_back(
            {parts, entry.unixMode.value_or(0), entry.unixMode.has_value(), entry.mtime});
        return ExtractOutcome::Written;
    }
    if (!options_.keepFolders) parts.erase(parts.begin(), parts.end() - 1);
    auto folder = openFolder(parts, parts.size() - 1, true);
    if (!folder) return folder.error();
    if (entry.isSymlink) return writeSymlink(entry, *folder, parts);
    return writeFile(reader, entry, *folder, parts.back(), progress);
}

Result<ExtractOutcome> Extractor::writeFile(const ArchiveReader& reader, const Entry& entry,
                                            int folder, const std::string& name,
                                            const ByteProgress& progress) {
    if (!options_.overwrite) {
        // Checked first so that no time is spent decoding a file that is kept; the rename
        // below refuses one that appears meanwhile. (Replacing a folder fails at the rename.)
        struct stat existing {};
        if (::fstatat(folder, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0)
            return S_ISDIR(existing.st_mode)
                       ? Result<ExtractOutcome>(Error::Io)
                       : Result<ExtractOutcome>(ExtractOutcome::SkippedExisting);
    }

    // Created with its final mode when the umask leaves that mode whole, which saves an
    // fchmod per file; the temporary name keeps it out of sight until its CRC matched.
    const mode_t mode = fileMode(entry);
    const bool modeNeedsFix = (mode & ~currentUmask()) != mode;
    std::string tempName;
    UniqueFd out;
    for (int attempt = 0; attempt < 16 && !out.valid(); ++attempt) {
        tempName = temporaryName(name);
        out = UniqueFd(::openat(folder, tempName.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                modeNeedsFix ? 0600 : mode));
        if (!out.valid() && errno != EEXIST) return Error::Io;
    }
    if (!out.valid()) return Error::Io;

    auto discard = [&] { ::unlinkat(folder, tempName.c_str(), 0); };
    FileSink sink(out.get());
    Status status = readEntryData(reader, entry, sink, progress);
    if (status) status = sink.flush();
    if (!status) {
        discard();
        return status.error();
    }
    if (modeNeedsFix) ::fchmod(out.get(), mode);
    setTimes(out.get(), entry.mtime);
    if (::close(out.release()) != 0) {
        discard();
        return Error::Io;
    }
    int renamed;
    if (options_.overwrite) {
        renamed = ::renameat(folder, tempName.c_str(), folder, name.c_str());
    } else {
        // Refuse to replace a file that appeared since the check above.
        renamed = ::renameat2(folder, tempName.c_str(), folder, name.c_str(), RENAME_NOREPLACE);
        if (renamed != 0 && errno == EEXIST) {
            discard();
            return ExtractOutcome::SkippedExisting;
        }
    }
    if (renamed != 0) {
        discard();
        return Error::Io;
    }
    return ExtractOutcome::Written;
}

Result<ExtractOutcome> Extractor::writeSymlink(const Entry& entry, int folder,
                                               const std::vector<std::string>& components) {
    if (entry.linkTarget.empty()) return Error::BadHeader;
    auto target = cp932ToUtf8(entry.linkTarget);
    if (!target) return Error::NameEncoding;
    const std::vector<std::string> linkFolder(components.begin(), components.end() - 1);
    if (!linkStaysInside(options_.keepFolders ? linkFolder : std::vector<std::string>{}, *target))
        return Error::UnsafeName;
    const std::string& name = components.back();
    struct stat existing {};
    const bool exists = ::fstatat(folder, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists && S_ISDIR(existing.st_mode)) return Error::Io;
    if (exists && !options_.overwrite) return ExtractOutcome::SkippedExisting;
    std::string tempName;
    int rc = -1;
    for (int attempt = 0; attempt < 16 && rc != 0; ++attempt) {
        tempName = temporaryName(name);
        rc = ::symlinkat(target->c_str(), folder, tempName.c_str());
        if (rc != 0 && errno != EEXIST) return Error::Io;
    }
    if (rc != 0) return Error::Io;
    const int flags = options_.overwrite ? 0 : RENAME_NOREPLACE;
    if (::renameat2(folder, tempName.c_str(), folder, name.c_str(), static_cast<unsigned>(flags)) !=
        0) {
        const bool raced = errno == EEXIST;
        ::unlinkat(folder, tempName.c_str(), 0);
        if (raced) return ExtractOutcome::SkippedExisting;
        return Error::Io;
    }
    return ExtractOutcome::Written;
}

Status Extractor::finish() {
    Status result;
    // Deepest first, so a read-only parent is closed after its children got their times.
    for (auto it = pendingFolders_.rbegin(); it != pendingFolders_.rend(); ++it) {
        auto folder = openFolder(it->components, it->components.size(), false);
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
