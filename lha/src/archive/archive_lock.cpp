// flock on the archive, checked against its name after every wait: see archive_lock.h.
#include "archive/archive_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

namespace lha {
namespace {

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

Result<ArchiveLock> ArchiveLock::acquire(const std::string& path, std::chrono::milliseconds wait,
                                         const std::function<bool()>& keepWaiting) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    auto pause = std::chrono::milliseconds(1);
    while (true) {
        UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
        if (!fd.valid()) {
            if (errno == ENOENT) return ArchiveLock(path, UniqueFd(), {});
            return Error::Io;
        }
        struct stat held {};
        if (::fstat(fd.get(), &held) != 0) return Error::Io;
        if (!S_ISREG(held.st_mode)) return Error::NotRegular;
        while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK && errno != EINTR) return Error::Io;
            if (std::chrono::steady_clock::now() >= deadline) return Error::Busy;
            if (keepWaiting && !keepWaiting()) return Error::Cancelled;
            std::this_thread::sleep_for(pause);
            pause = std::min(pause * 2, std::chrono::milliseconds(20));
        }
        // The writer before us may have replaced the archive while we waited: then the lock
        // is on the old file and the name leads to a new one, which is the one to lock.
        struct stat named {};
        if (::stat(path.c_str(), &named) == 0 && sameFile(named, held) &&
            ::fstat(fd.get(), &held) == 0)
            return ArchiveLock(path, std::move(fd), held);
        if (std::chrono::steady_clock::now() >= deadline) return Error::Busy;
    }
}

bool ArchiveLock::unchanged() const {
    struct stat named {};
    const bool present = ::stat(path_.c_str(), &named) == 0;
    if (!exists()) return !present;
    struct stat now {};
    return present && sameFile(named, info_) && ::fstat(fd_.get(), &now) == 0 &&
           now.st_size == info_.st_size && now.st_mtim.tv_sec == info_.st_mtim.tv_sec &&
           now.st_mtim.tv_nsec == info_.st_mtim.tv_nsec;
}

}  // namespace lha
