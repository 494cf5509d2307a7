// Writers of one archive take turns: a rewrite holds an advisory lock on the archive file from
// before it reads the entry table until its new version has replaced the old, and reads and
// copies only through the descriptor it locked. The kernel drops the lock when the process
// ends, however it ends; a symlink to the archive locks the file it leads to.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <string>

#include "archive/unique_fd.h"
#include "common/error.h"

namespace lha {

// How long a writer waits for another writer of the same archive before it gives up.
inline constexpr std::chrono::milliseconds kLockWait{5000};

class ArchiveLock {
  public:
    // Opens the archive at `path` (without blocking) and takes the writers' lock, waiting up to
    // `wait` for it. An archive that does not exist yet gives an ArchiveLock without a file
    // (exists() false): its writer must then not replace one that appears meanwhile.
    // While it waits, `keepWaiting` (if given) is asked between tries; false gives up.
    // Errors: Busy (another writer held the lock all along), Cancelled (keepWaiting said no),
    // NotRegular, Io.
    static Result<ArchiveLock> acquire(const std::string& path,
                                       std::chrono::milliseconds wait = kLockWait,
                                       const std::function<bool()>& keepWaiting = {});

    bool exists() const { return fd_.valid(); }
    // The locked archive, open for reading.
    int fd() const { return fd_.get(); }
    const struct stat& info() const { return info_; }

    // True while `path` still leads to the locked file and that file has kept its size and
    // time: nothing outside our writers changed or replaced the archive since it was read.
    bool unchanged() const;

  private:
    ArchiveLock(std::string path, UniqueFd fd, const struct stat& info)
        : path_(std::move(path)), fd_(std::move(fd)), info_(info) {}

    std::string path_;
    UniqueFd fd_;
    struct stat info_ {};
};

}  // namespace lha
