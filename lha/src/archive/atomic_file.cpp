// Temporary file, lock, flush, rename: see atomic_file.h.
#include "archive/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace lha {
namespace {

std::string folderOf(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

unsigned currentUmask() {
    // There is no way to read the umask without setting it; put it straight back.
    mode_t mask = ::umask(022);
    ::umask(mask);
    return static_cast<unsigned>(mask);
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

}  // namespace

void removeStaleTempFiles(const std::string& folder) noexcept {
    struct DirCloser {
        void operator()(DIR* d) const { ::closedir(d); }
    };
    std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
    if (!dir) return;
    const std::size_t prefixLength = std::strlen(kTempPrefix);
    std::vector<std::string> names;
    while (dirent* e = ::readdir(dir.get()))
        if (std::strncmp(e->d_name, kTempPrefix, prefixLength) == 0) names.emplace_back(e->d_name);
    for (const auto& name : names) {
        std::string path = folder + "/" + name;
        int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat held {};
        struct stat now {};
        // A writer holds its lock until it renames or removes the file; a free lock means the
        // writer died. The inode check keeps us from removing a file created after our open.
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(path.c_str(), &now) == 0 &&
            now.st_ino == held.st_ino && now.st_dev == held.st_dev)
            ::unlink(path.c_str());
        ::close(fd);
    }
}

Result<AtomicFile> AtomicFile::create(const std::string& target, unsigned newFileMode) {
    auto resolved = resolveTarget(target);
    if (!resolved) return resolved.error();
    AtomicFile file;
    file.finalPath_ = *resolved;
    file.newFileMode_ = newFileMode;
    const std::string folder = folderOf(file.finalPath_);
    removeStaleTempFiles(folder);

    for (int attempt = 0; attempt < 8; ++attempt) {
        std::string name = folder + "/" + kTempPrefix + "XXXXXX";
        std::vector<char> buffer(name.begin(), name.end());
        buffer.push_back('\0');
        int fd = ::mkostemp(buffer.data(), O_CLOEXEC);
        if (fd < 0) return Error::Io;
        std::string path(buffer.data());
        struct stat mine {};
        struct stat there {};
        // Between mkostemp and flock another writer's cleanup may have taken the file for stale;
        // then the name no longer leads to our inode and we start again.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &mine) == 0 &&
            ::lstat(path.c_str(), &there) == 0 && mine.st_ino == there.st_ino &&
            mine.st_dev == there.st_dev) {
            file.fd_ = fd;
            file.tempPath_ = std::move(path);
            return file;
        }
        ::close(fd);
    }
    return Error::Io;
}

AtomicFile::AtomicFile(AtomicFile&& other) noexcept
    : fd_(other.fd_),
      size_(other.size_),
      tempPath_(std::move(other.tempPath_)),
      finalPath_(std::move(other.finalPath_)),
      newFileMode_(other.newFileMode_) {
    other.fd_ = -1;
    other.tempPath_.clear();
}

AtomicFile::~AtomicFile() {
    discard();
}

void AtomicFile::discard() noexcept {
    if (fd_ >= 0) {
        ::unlink(tempPath_.c_str());  // while still locked, so no cleaner can mistake it
        ::close(fd_);
        fd_ = -1;
    }
}

Status AtomicFile::write(std::span<const std::uint8_t> data) {
    if (fd_ < 0) return Error::Io;
    while (!data.empty()) {
        ssize_t n = ::write(fd_, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return Error::Io;
        size_ += static_cast<std::uint64_t>(n);
        data = data.subspan(static_cast<std::size_t>(n));
    }
    return {};
}

Status AtomicFile::writeAt(std::uint64_t offset, std::span<const std::uint8_t> data) {
    if (fd_ < 0 || offset + data.size() > size_) return Error::Io;
    while (!data.empty()) {
        ssize_t n = ::pwrite(fd_, data.data(), data.size(), static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return Error::Io;
        offset += static_cast<std::uint64_t>(n);
        data = data.subspan(static_cast<std::size_t>(n));
    }
    return {};
}

Status AtomicFile::truncate(std::uint64_t length) {
    if (fd_ < 0 || length > size_) return Error::Io;
    if (::ftruncate(fd_, static_cast<off_t>(length)) != 0) return Error::Io;
    if (::lseek(fd_, static_cast<off_t>(length), SEEK_SET) < 0) return Error::Io;
    size_ = length;
    return {};
}

Status AtomicFile::copyFrom(int sourceFd, std::uint64_t offset, std::uint64_t length) {
    if (fd_ < 0) return Error::Io;
    auto in = static_cast<off_t>(offset);
    bool kernelCopy = true;
    std::vector<std::uint8_t> buffer;
    while (length > 0) {
        std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(length, 1u << 30));
        if (kernelCopy) {
            ssize_t n = ::copy_file_range(sourceFd, &in, fd_, nullptr, chunk, 0);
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

Status AtomicFile::commit() {
    if (fd_ < 0) return Error::Io;
    struct stat original {};
    if (::stat(finalPath_.c_str(), &original) == 0) {
        // Keep owner and group where we may (root, or our own group); the mode in any case.
        if (::fchown(fd_, original.st_uid, original.st_gid) != 0)
            (void)!::fchown(fd_, static_cast<uid_t>(-1), original.st_gid);
        if (::fchmod(fd_, original.st_mode & 07777) != 0) return Error::Io;
    } else {
        if (::fchmod(fd_, static_cast<mode_t>(newFileMode_ & ~currentUmask() & 07777)) != 0)
            return Error::Io;
    }
    if (::fsync(fd_) != 0) return Error::Io;
    if (::rename(tempPath_.c_str(), finalPath_.c_str()) != 0) return Error::Io;
    ::close(fd_);  // releases the lock; the name is gone already
    fd_ = -1;
    int dirFd = ::open(folderOf(finalPath_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);  // the rename itself is durable only once the folder is flushed
        ::close(dirFd);
    }
    return {};
}

}  // namespace lha
