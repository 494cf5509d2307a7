// The system's services on POSIX: arguments, environment, folders and files, the XDG text-file
// association, starting programs and the archiver library. Converts between the program's CP932
// and the system's UTF-8 here, with the engine's code-page module: a path going out is resolved
// against the file system so that it reaches the very file that came in under it; what cannot be
// converted exactly is refused and reported on stderr.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/platform_port.h"

namespace mokuren {

// The help window that stands in for WinHelp (supplied by the window).
using HelpEngine = std::function<void(std::uintptr_t window, std::string_view helpFile,
                                      std::uint16_t command, std::uint32_t data)>;

class PosixPlatform : public PlatformPort {
  public:
    // `arguments` are the program's arguments (UTF-8), without its own name.
    explicit PosixPlatform(std::vector<std::string> arguments);

    void setHelpEngine(HelpEngine engine) { helpEngine_ = std::move(engine); }

    // The arguments that the program's text cannot name (bytes that are not UTF-8), left out of
    // the words.
    const std::vector<std::string>& unconvertibleArguments() const { return unconvertible_; }

    std::vector<std::string> commandLineWords() const override;
    std::optional<std::string> environment(std::string_view name) const override;
    std::string currentFolder() const override;
    std::string findFirstFile(std::string_view folder, std::string_view pattern) const override;
    bool createProbeFile(const std::string& path) override;
    bool deleteFile(const std::string& path) override;
    bool fileExists(const std::string& path) const override;
    std::string findExecutable(std::string_view fileName, std::string_view folder) override;
    std::string ownTextViewer() const override;
    bool startProgram(const std::vector<std::string>& argv) override;
    std::string privateFolderIn(const std::string& folder) override;
    std::string makeTemporaryFolder(const std::string& folder, std::string_view prefix) override;
    std::vector<std::string> folderItems(const std::string& folder) const override;
    bool removeTree(const std::string& folder) override;
    void winHelp(std::uintptr_t window, std::string_view helpFile, std::uint16_t command,
                 std::uint32_t data) override;
    std::int16_t UnLha(const std::string& command, char* output, std::int16_t size) override;
    std::int16_t UnLha(const std::string& command, std::string& output) override;
    std::int16_t UnLhaSetCursorMode(std::int16_t mode) override;
    std::int16_t UnLhaIn(const std::string& folder, const std::string& command, char* output,
                         std::int16_t size) override;
    void setArchiverProgress(ArchiverProgressHandler handler) override;

  private:
    std::vector<std::string> words_;
    std::vector<std::string> unconvertible_;
    HelpEngine helpEngine_;
    std::string ownViewer_;
};

// Starts a program (UTF-8 argv, argv[0] a full path) in a session of its own, without a shell
// and without waiting; a detached reaper collects its exit so that no zombie is left.
bool spawnDetached(const std::vector<std::string>& argv);

}  // namespace mokuren
