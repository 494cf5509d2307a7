// Every file the engine writes is first a temporary file of ours in its final folder (an
// unnamed one where extraction can), given its final name only once complete: a killed or
// failed run never leaves a partial file under a final name. A named temporary file is locked
// while its writer lives, which is how removeStaleTempFiles() tells a live writer from a
// killed one.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "archive/unique_fd.h"
#include "common/error.h"

namespace lha {

// Our temporary names are this prefix and exactly 16 lowercase hex digits, nothing else.
inline constexpr std::string_view kTempPrefix = ".mokuren-tmp-";
bool isTempName(std::string_view name) noexcept;

// The process's umask now, read without changing it where the system allows (a command reads
// it once, as it starts: the caller may change it between commands).
mode_t currentUmask() noexcept;

// Removes the temporary files of ours in the folder `folderFd` that no live writer holds
// (regular files of exactly our name shape whose lock is free). Best effort.
void removeStaleTempFiles(int folderFd) noexcept;

// A new file being written in a folder, under a temporary name until renameTo().
class TempFile {
  public:
    // Creates the file in the folder `folderFd` (duplicated, so the caller may close its own)
    // with `mode` (the umask applies), locked.
    static Result<TempFile> create(int folderFd, mode_t mode = 0600);

    TempFile(TempFile&& other) noexcept
        : folder_(std::move(other.folder_)),
          fd_(std::move(other.fd_)),
          name_(std::move(other.name_)),
          slot_(std::exchange(other.slot_, -1)) {}
    TempFile& operator=(TempFile&&) = delete;
    ~TempFile() { discard(); }

    int fd() const { return fd_.get(); }
    int folder() const { return folder_.get(); }

    // Gives the file its final `name` in its folder; the lock goes with the temporary name.
    // With `replace` off an existing name is left alone and the result is false; the file stays
    // under its temporary name (a rewrite may still copy from it) until it is discarded.
    // Error::Io on any other failure, the temporary file removed.
    [[nodiscard]] Result<bool> renameTo(const std::string& name, bool replace);

    // Removes the temporary file (the destructor does this for an uncommitted file).
    void discard() noexcept;

  private:
    TempFile() = default;

    UniqueFd folder_;
    UniqueFd fd_;
    std::string name_;
    int slot_ = -1;  // in the table of temporary files (archive/temp_registry.h)
};

// A new file being written in a folder for extraction, named only once complete. Where the file
// system allows, it is written unnamed (O_TMPFILE) and linked under its name at the end: no
// temporary name, no lock, nothing to clean up after a killed run, and one directory insertion
// instead of two. Elsewhere it is a TempFile, renamed into place.
class NewFile {
  public:
    // Creates the file in the folder `folderFd` with `mode` (the umask applies). The folder is
    // borrowed: it must stay open until place() or the end of the file. `unnamed` off takes
    // the named way even where the unnamed one works.
    static Result<NewFile> create(int folderFd, mode_t mode, bool unnamed = true);

    NewFile(NewFile&&) noexcept = default;
    NewFile& operator=(NewFile&&) = delete;
    ~NewFile() = default;  // an unplaced file goes with its descriptor (or its TempFile)

    int fd() const { return named_ ? named_->fd() : fd_.get(); }
    bool isUnnamed() const { return !named_; }

    // Gives the file its final `name`, as TempFile::renameTo does: with `replace` off an
    // existing name is left alone and the result is false.
    [[nodiscard]] Result<bool> place(const std::string& name, bool replace);

  private:
    NewFile() = default;

    int folder_ = -1;
    UniqueFd fd_;                    // the unnamed file
    std::optional<TempFile> named_;  // or the named one
};

// A new version of `target` being written: nothing is visible at `target` until commit(); a
// destroyed, uncommitted AtomicFile removes its temporary file.
class AtomicFile {
  public:
    enum class Link {
        Follow,   // a symlink at `target` is the user's way of naming a file: replace that file
        Replace,  // a name we chose ourselves: a symlink there is replaced, never written through
    };

    // Opens the temporary file in the folder of `target`, after removing stale temporary files
    // of ours there. `newFileMode` is used when `target` does not exist yet (the umask applies).
    static Result<AtomicFile> create(const std::string& target, unsigned newFileMode = 0666,
                                     Link link = Link::Follow);

    AtomicFile(AtomicFile&&) noexcept = default;
    AtomicFile& operator=(AtomicFile&&) = delete;

    [[nodiscard]] Status write(std::span<const std::uint8_t> data);
    // Copies `length` bytes of `sourceFd` from `offset` (in the kernel where it can).
    [[nodiscard]] Status copyFrom(int sourceFd, std::uint64_t offset, std::uint64_t length);
    // The same from what another new file holds so far.
    [[nodiscard]] Status copyFrom(const AtomicFile& source, std::uint64_t offset,
                                  std::uint64_t length) {
        return copyFrom(source.temp_.fd(), offset, length);
    }
    // Overwrites bytes already written, e.g. a header whose sizes were not known yet.
    [[nodiscard]] Status writeAt(std::uint64_t offset, std::span<const std::uint8_t> data);
    // Drops everything after `length` (a stream abandoned for another one).
    [[nodiscard]] Status truncate(std::uint64_t length);
    std::uint64_t size() const { return size_; }

    // Flushes the data, gives it the original's mode (or the new-file mode) and group, renames it
    // over the target and flushes the folder. After a failure the target is unchanged. With
    // `mayReplace` off a target that has appeared meanwhile is left alone (Error::Busy), and what
    // was written can still be copied from until this AtomicFile goes.
    [[nodiscard]] Status commit(bool mayReplace = true);

  private:
    AtomicFile(TempFile temp, std::string name, unsigned newFileMode)
        : temp_(std::move(temp)), name_(std::move(name)), newFileMode_(newFileMode) {}

    TempFile temp_;
    std::string name_;  // the final name in temp_'s folder
    std::uint64_t size_ = 0;
    std::uint64_t writebackFrom_ = 0;  // written bytes from here on are not yet on their way
    unsigned newFileMode_ = 0666;
};

// Writes all of `data` to `fd` at its current offset, retrying short writes and EINTR.
[[nodiscard]] Status writeAll(int fd, std::span<const std::uint8_t> data);

}  // namespace lha
