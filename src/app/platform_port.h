// The system's services as the program's logic sees them: environment, files, the text-file
// association, starting programs, the help engine and the archiver library. The POSIX platform
// implements it; the tests use a fake that records every call. Every text is CP932 bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mokuren {

// Help-engine commands (the values of the original help calls).
inline constexpr std::uint16_t kHelpContext = 1;          // show the topic with the context number
inline constexpr std::uint16_t kHelpPartialKey = 0x0101;  // keyword search

// How far the archiver call in hand is, in that call's own figures (see lha/unlha.h).
struct ArchiverProgress {
    std::uint64_t entriesDone = 0;
    std::uint64_t entriesTotal = 0;
    std::uint64_t bytesDone = 0;
    std::uint64_t bytesTotal = 0;
    std::string entryName;  // CP932; "" when the call did not name one
    bool waiting = false;   // the call waits for another program that is writing the archive
};
// Hears the archiver's progress during a call; returning false asks the call to stop at its
// next safe point (it then fails, and leaves an archive it was rewriting as it was).
using ArchiverProgressHandler = std::function<bool(const ArchiverProgress&)>;

class PlatformPort {
  public:
    virtual ~PlatformPort() = default;

    // The program's arguments, one word each (spaces inside a word kept), without its own name.
    virtual std::vector<std::string> commandLineWords() const = 0;

    // An environment variable; nullopt when unset.
    virtual std::optional<std::string> environment(std::string_view name) const = 0;

    // The process's current folder (no trailing separator except for the root "/").
    virtual std::string currentFolder() const = 0;

    // The name (without folder) of the first ordinary file in `folder` that matches `pattern`
    // ("*.txt", case-insensitive; hidden files and folders do not count), or "" when none does.
    virtual std::string findFirstFile(std::string_view folder, std::string_view pattern) const = 0;

    // Creates `path` holding one empty line, only where no file of that name exists. True when
    // this call created it; false when it existed already or could not be created.
    virtual bool createProbeFile(const std::string& path) = 0;

    // Deletes a file; true on success.
    virtual bool deleteFile(const std::string& path) = 0;

    virtual bool fileExists(const std::string& path) const = 0;

    // Stands in for FindExecutable: the full path of the program associated with the document
    // `fileName` in `folder`, followed by that program's fixed arguments (quoted like command
    // texts), or "" when there is none.
    virtual std::string findExecutable(std::string_view fileName, std::string_view folder) = 0;

    // The program's own text viewer (full path), which stands in when no program is associated
    // with text files; "" when it is not installed.
    virtual std::string ownTextViewer() const = 0;

    // Starts argv[0] with the arguments argv[1..], without a shell and without waiting. True
    // when the program was started.
    virtual bool startProgram(const std::vector<std::string>& argv) = 0;

    // The folder to extract viewed entries into, given the folder of "TMP": where `folder` is
    // writable by other users, this user's private folder inside it (created with mode 0700,
    // accepted only as a real folder owned by the user that others cannot write); otherwise
    // `folder` itself. "" when no safe folder can be had.
    virtual std::string privateFolderIn(const std::string& folder) = 0;

    // A new folder inside `folder` named `prefix` and six random characters, made with mode
    // 0700 so that only this user can reach what goes into it; "" when none can be made.
    virtual std::string makeTemporaryFolder(const std::string& folder, std::string_view prefix) = 0;
    // The full paths of what `folder` holds (hidden names too), sorted; none when unreadable.
    virtual std::vector<std::string> folderItems(const std::string& folder) const = 0;
    // Removes `folder` and everything in it, following no link; true when it is gone.
    virtual bool removeTree(const std::string& folder) = 0;

    // Stands in for WinHelp(window, helpFile, command, data); the result is not used.
    virtual void winHelp(std::uintptr_t window, std::string_view helpFile, std::uint16_t command,
                         std::uint32_t data) = 0;

    // The archiver library. The buffer form writes at most `size` bytes, NUL included, and
    // nothing for a size of 0 or less; the string form returns the whole output text.
    virtual std::int16_t UnLha(const std::string& command, char* output, std::int16_t size) = 0;
    virtual std::int16_t UnLha(const std::string& command, std::string& output) = 0;
    virtual std::int16_t UnLhaSetCursorMode(std::int16_t mode) = 0;
    // The buffer form run from `folder` as the current folder (the relative files of an "a" are
    // taken from there and stored under those names); the current folder is restored after.
    // Returns 2 (cannot open) without running the command when the folder cannot be entered.
    virtual std::int16_t UnLhaIn(const std::string& folder, const std::string& command,
                                 char* output, std::int16_t size) = 0;
    // The handler for the archiver's progress reports from now on ({} for none). Reports come
    // on the calling thread, from inside UnLha, while the cursor mode is 1.
    virtual void setArchiverProgress(ArchiverProgressHandler handler) = 0;
};

}  // namespace mokuren
