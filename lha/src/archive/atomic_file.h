// Replacing a file all at once: a temporary file beside it, flushed, then renamed over it.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "common/error.h"

namespace lha {

// A new version of `target` being written. Nothing is visible at `target` until commit(); a
// destroyed, uncommitted AtomicFile removes its temporary file. While it lives its temporary
// file is locked, which is how removeStaleTempFiles() tells a live writer from a killed one.
class AtomicFile {
  public:
    // Opens the temporary file in the folder of `target` (of the file a symlink points to, so
    // that the link itself survives), after removing stale temporary files of ours there.
    // `newFileMode` is used when `target` does not exist yet (the umask applies).
    static Result<AtomicFile> create(const std::string& target, unsigned newFileMode = 0666);

    AtomicFile(AtomicFile&& other) noexcept;
    AtomicFile& operator=(AtomicFile&& other) = delete;
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    ~AtomicFile();

    [[nodiscard]] Status write(std::span<const std::uint8_t> data);
    // Copies `length` bytes of `sourceFd` from `offset` (in the kernel where it can).
    [[nodiscard]] Status copyFrom(int sourceFd, std::uint64_t offset, std::uint64_t length);
    // Overwrites bytes already written, e.g. a header whose sizes were not known yet.
    [[nodiscard]] Status writeAt(std::uint64_t offset, std::span<const std::uint8_t> data);
    // Drops everything after `length` (a stream abandoned for another one).
    [[nodiscard]] Status truncate(std::uint64_t length);
    std::uint64_t size() const { return size_; }

    // Flushes the data, gives it the original's mode (or the new-file mode) and group, renames it
    // over the target and flushes the folder. After a failure the target is unchanged.
    [[nodiscard]] Status commit();

    const std::string& tempPath() const { return tempPath_; }
    const std::string& finalPath() const { return finalPath_; }

  private:
    AtomicFile() = default;
    void discard() noexcept;

    int fd_ = -1;
    std::uint64_t size_ = 0;
    std::string tempPath_;
    std::string finalPath_;  // the target with symlinks resolved
    unsigned newFileMode_ = 0666;
};

// The name prefix of our temporary files.
inline constexpr const char* kTempPrefix = ".mokuren-tmp-";

// Removes the temporary files of ours in `folder` that no live writer holds. Best effort.
void removeStaleTempFiles(const std::string& folder) noexcept;

}  // namespace lha
