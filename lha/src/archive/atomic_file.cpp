// Temporary file, lock, flush, rename: see atomic_file.h.
#include "archive/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "archive/temp_registry.h"

namespace lha {
namespace {

constexpr std::size_t kTempDigits = 16;

std::string folderOf(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string baseNameOf(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string newTempName() {
    // Per thread, so that concurrent writers need no lock to draw names.
    thread_local std::mt19937_64 random{std::random_device{}()};
    char digits[kTempDigits + 1];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(random()));
    return std::string(kTempPrefix) + digits;
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_ino == b.st_ino && a.st_dev == b.st_dev;
}

// The file that `target` names, through any symlinks: that file is the one to replace.
Result<std::string> resolveTarget(const std::string& target) {
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0) {
        if (errno == ENOENT) return target;
        return Error::Io;
    }
    if (!S_ISLNK(st.st_mode)) return target;
    struct Free {
        void operator()(char* p) const { std::free(p); }
    };
    std::unique_ptr<char, Free> real(::realpath(target.c_str(), nullptr));
    if (!real) return Error::Io;  // a dangling link: nothing to replace, and no place to guess
    return std::string(real.get());
}

mode_t readUmask() {
    // /proc tells the umask without changing it; setting it, even briefly, would give files
    // that other threads create meanwhile the wrong mode.
    if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, status))
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(status);
        if (found) return static_cast<mode_t>(mask & 0777);
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

}  // namespace

bool isTempName(std::string_view name) noexcept {
    if (name.size() != kTempPrefix.size() + kTempDigits || !name.starts_with(kTempPrefix))
        return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(kTempPrefix.size()), name.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

mode_t currentUmask() noexcept {
    return readUmask();
}

Status writeAll(int fd, std::span<const std::uint8_t> data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return Error::Io;
        data = data.subspan(static_cast<std::size_t>(n));
    }
    return {};
}

void removeStaleTempFiles(int folderFd) noexcept {
    struct DirCloser {
        void operator()(DIR* d) const { ::closedir(d); }
    };
    const int listFd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0) return;
    std::unique_ptr<DIR, DirCloser> dir(::fdopendir(listFd));
    if (!dir) {
        ::close(listFd);
        return;
    }
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(dir.get()))
        if ((e->d_type == DT_REG || e->d_type == DT_UNKNOWN) && isTempName(e->d_name))
            names.emplace_back(e->d_name);
    dir.reset();
    for (const auto& name : names) {
        const UniqueFd fd(
            ::openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (!fd.valid()) continue;
        struct stat held {};
        struct stat now {};
        // A writer holds its lock until it renames or removes the file; a free lock means the
        // writer died. The inode check keeps us from removing a file created after our open.
        if (::fstat(fd.get(), &held) == 0 && S_ISREG(held.st_mode) &&
            ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(folderFd, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
            sameFile(now, held))
            ::unlinkat(folderFd, name.c_str(), 0);
    }
}

Result<TempFile> TempFile::create(int folderFd, mode_t mode) {
    TempFile file;
    file.folder_ = UniqueFd(::fcntl(folderFd, F_DUPFD_CLOEXEC, 0));
    if (!file.folder_.valid()) return Error::Io;
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::string name = newTempName();
        // Remembered before it exists, so that no moment leaves it unknown to a signal handler.
        const int slot = rememberTemp(file.folder(), name);
        UniqueFd fd(::openat(file.folder(), name.c_str(),
                             O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (!fd.valid()) {
            const int error = errno;
            forgetTemp(slot);
            if (error == EEXIST) continue;
            return Error::Io;
        }
        struct stat mine {};
        struct stat there {};
        // Between the open and the lock another writer's clean-up may have taken the file for
        // stale; then the name no longer leads to our inode and we start again.
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0 && ::fstat(fd.get(), &mine) == 0 &&
            ::fstatat(file.folder(), name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
            sameFile(mine, there)) {
            file.fd_ = std::move(fd);
            file.name_ = std::move(name);
            file.slot_ = slot;
            return file;
        }
        forgetTemp(slot);
    }
    return Error::Io;
}

void TempFile::discard() noexcept {
    if (!fd_.valid()) return;
    ::unlinkat(folder(), name_.c_str(), 0);  // while still locked, so no cleaner can mistake it
    forgetTemp(std::exchange(slot_, -1));
    fd_.reset();
}

Result<bool> TempFile::renameTo(const std::string& name, bool replace) {
    if (!fd_.valid()) return Error::Io;
    const int renamed =
        replace ? ::renameat(folder(), name_.c_str(), folder(), name.c_str())
                : ::renameat2(folder(), name_.c_str(), folder(), name.c_str(), RENAME_NOREPLACE);
    if (renamed != 0) {
        if (!replace && errno == EEXIST) return false;
        discard();
        return Error::Io;
    }
    forgetTemp(std::exchange(slot_, -1));
    fd_.reset();  // releases the lock; the temporary name is gone already
    return true;
}

namespace {

// linkat names an unnamed file by its descriptor (AT_EMPTY_PATH) where the kernel lets the
// opener do so without CAP_DAC_READ_SEARCH (Linux 6.10 on), else through /proc/self/fd, whose
// path walk cost a tenth of the time of extracting many small files; without /proc, files are
// written under temporary names.
bool procFdWorks() {
    static const bool works = ::access("/proc/self/fd", X_OK) == 0;
    return works;
}

std::atomic<bool> emptyPathRefused{false};

// linkat of the unnamed file `fd` as `name` in `folder`; errno as linkat's.
int linkUnnamed(int fd, int folder, const char* name) {
    if (!emptyPathRefused.load(std::memory_order_relaxed)) {
        if (::linkat(fd, "", folder, name, AT_EMPTY_PATH) == 0) return 0;
        // An older kernel says ENOENT (or EPERM) to an unprivileged caller, as for a vanished
        // folder: only /proc's success below tells which it was.
        if (errno != ENOENT && errno != EPERM) return -1;
    }
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    const int linked = ::linkat(AT_FDCWD, path.c_str(), folder, name, AT_SYMLINK_FOLLOW);
    if (linked == 0) emptyPathRefused.store(true, std::memory_order_relaxed);
    return linked;
}

}  // namespace

Result<NewFile> NewFile::create(int folderFd, mode_t mode, bool unnamed) {
    NewFile file;
    file.folder_ = folderFd;
    if (unnamed && procFdWorks()) {
        // A file system or kernel without unnamed files says so here; so does any other failure,
        // which the named way then reports as its own.
        file.fd_ = UniqueFd(::openat(folderFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
        if (file.fd_.valid()) return file;
    }
    auto temp = TempFile::create(folderFd, mode);
    if (!temp) return temp.error();
    file.named_.emplace(std::move(*temp));
    return file;
}

Result<bool> NewFile::place(const std::string& name, bool replace) {
    if (named_) {
        auto renamed = named_->renameTo(name, replace);
        named_.reset();
        return renamed;
    }
    if (!fd_.valid()) return Error::Io;
    const UniqueFd fd = std::move(fd_);  // an unplaced unnamed file vanishes as this closes
    if (linkUnnamed(fd.get(), folder_, name.c_str()) == 0) return true;
    if (errno != EEXIST) return Error::Io;
    if (!replace) return false;
    // The old file is replaced in one step: linked under a temporary name of ours first, locked
    // before, so that no clean-up takes it for a killed writer's, then renamed over the old.
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return Error::Io;
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::string temp = newTempName();
        const int slot = rememberTemp(folder_, temp);
        if (linkUnnamed(fd.get(), folder_, temp.c_str()) != 0) {
            const int error = errno;
            forgetTemp(slot);
            if (error == EEXIST) continue;
            return Error::Io;
        }
        const bool renamed = ::renameat(folder_, temp.c_str(), folder_, name.c_str()) == 0;
        if (!renamed) ::unlinkat(folder_, temp.c_str(), 0);
        forgetTemp(slot);
        if (renamed) return true;
        return Error::Io;
    }
    return Error::Io;
}

Result<AtomicFile> AtomicFile::create(const std::string& target, unsigned newFileMode, Link link) {
    std::string path = target;
    if (link == Link::Follow) {
        auto resolved = resolveTarget(target);
        if (!resolved) return resolved.error();
        path = std::move(*resolved);
    }
    const UniqueFd folder(::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid()) return Error::Io;
    const std::string name = baseNameOf(path);
    struct stat existing {};
    if (::fstatat(folder.get(), name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
        // A link here is replaced only when the caller chose the name (Link::Replace).
        if (!S_ISREG(existing.st_mode) && !(S_ISLNK(existing.st_mode) && link == Link::Replace))
            return Error::NotRegular;
        // A file without write permission is not replaced, for root neither (which the access
        // check alone would let through).
        if (S_ISREG(existing.st_mode) && ((existing.st_mode & 0222) == 0 ||
                                          ::faccessat(folder.get(), name.c_str(), W_OK, 0) != 0))
            return Error::ReadOnly;
    }
    removeStaleTempFiles(folder.get());
    auto temp = TempFile::create(folder.get());
    if (!temp) return temp.error();
    return AtomicFile(std::move(*temp), name, newFileMode);
}

Status AtomicFile::write(std::span<const std::uint8_t> data) {
    if (auto s = writeAll(temp_.fd(), data); !s) return s;
    size_ += data.size();
    // Start the disk on what is written every few MiB, so that the flush before the rename
    // waits for the last of it only. A hint: an error here is the flush's to report.
    constexpr std::uint64_t kWriteback = 8u << 20;
    if (size_ - writebackFrom_ >= kWriteback) {
        ::sync_file_range(temp_.fd(), static_cast<off_t>(writebackFrom_),
                          static_cast<off_t>(size_ - writebackFrom_), SYNC_FILE_RANGE_WRITE);
        writebackFrom_ = size_;
    }
    return {};
}

Status AtomicFile::writeAt(std::uint64_t offset, std::span<const std::uint8_t> data) {
    if (offset + data.size() > size_) return Error::Io;
    while (!data.empty()) {
        ssize_t n = ::pwrite(temp_.fd(), data.data(), data.size(), static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return Error::Io;
        offset += static_cast<std::uint64_t>(n);
        data = data.subspan(static_cast<std::size_t>(n));
    }
    return {};
}

Status AtomicFile::truncate(std::uint64_t length) {
    if (length > size_) return Error::Io;
    if (::ftruncate(temp_.fd(), static_cast<off_t>(length)) != 0) return Error::Io;
    if (::lseek(temp_.fd(), static_cast<off_t>(length), SEEK_SET) < 0) return Error::Io;
    size_ = length;
    writebackFrom_ = std::min(writebackFrom_, length);
    return {};
}

Status AtomicFile::copyFrom(int sourceFd, std::uint64_t offset, std::uint64_t length) {
    auto in = static_cast<off_t>(offset);
    bool kernelCopy = true;
    std::vector<std::uint8_t> buffer;
    while (length > 0) {
        std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(length, 1u << 30));
        if (kernelCopy) {
            ssize_t n = ::copy_file_range(sourceFd, &in, temp_.fd(), nullptr, chunk, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 &&
                (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
                kernelCopy = false;
                continue;
            }
            if (n <= 0) return Error::Io;  // an error, or the source ended early
            size_ += static_cast<std::uint64_t>(n);
            length -= static_cast<std::uint64_t>(n);
            continue;
        }
        buffer.resize(std::min<std::size_t>(chunk, 1u << 20));
        ssize_t n = ::pread(sourceFd, buffer.data(), buffer.size(), in);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return Error::Io;
        in += n;
        length -= static_cast<std::uint64_t>(n);
        if (auto s = write({buffer.data(), static_cast<std::size_t>(n)}); !s) return s;
    }
    return {};
}

Status AtomicFile::commit(bool mayReplace) {
    const int fd = temp_.fd();
    if (fd < 0) return Error::Io;
    struct stat original {};
    if (::fstatat(temp_.folder(), name_.c_str(), &original, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(original.st_mode)) {
        // Keep owner and group where we may (root, or our own group); the mode in any case.
        if (::fchown(fd, original.st_uid, original.st_gid) != 0)
            (void)!::fchown(fd, static_cast<uid_t>(-1), original.st_gid);
        if (::fchmod(fd, original.st_mode & 07777) != 0) return Error::Io;
    } else if (::fchmod(fd, static_cast<mode_t>(newFileMode_ & ~currentUmask() & 07777)) != 0) {
        return Error::Io;
    }
    if (::fsync(fd) != 0) return Error::Io;
    auto renamed = temp_.renameTo(name_, mayReplace);
    if (!renamed) return renamed.error();
    if (!*renamed) return Error::Busy;
    ::fsync(temp_.folder());  // the rename itself is durable only once the folder is flushed
    return {};
}

}  // namespace lha
