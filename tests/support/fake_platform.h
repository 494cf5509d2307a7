// A platform for tests: scripted environment, folder, files, association and archiver answers;
// records every call in order as text lines and every command text sent to the archiver.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/platform_port.h"

namespace mokuren::testing {

class FakePlatform : public PlatformPort {
  public:
    // One scripted archiver answer.
    struct Answer {
        std::int16_t result = 0;
        std::string output;
    };
    struct HelpCall {
        std::uintptr_t window;
        std::string file;
        std::uint16_t command;
        std::uint32_t data;
    };

    // ---- Scripting ----
    std::vector<std::string> words;          // the command line
    std::map<std::string, std::string> env;  // unset names are absent
    std::string cwd = "/home/user";
    std::set<std::string> files;                    // existing ordinary files, full paths
    std::set<std::string> others;                   // existing folders, links, ...: no files
    std::set<std::string> undeletable;              // deleteFile fails on these
    bool probeCreatable = true;                     // false: createProbeFile fails
    std::string association = "/usr/bin/mousepad";  // findExecutable's answer
    std::string ownViewer = "/usr/libexec/mokuren/viewer";
    bool startSucceeds = true;
    std::function<std::string(const std::string&)> privateFolder;  // default: the folder itself
    // Archiver answers: a handler, if set, answers every command; otherwise the queue answers in
    // order and an empty queue answers {0, ""}.
    std::function<Answer(const std::string&)> unlhaHandler;
    std::deque<Answer> unlhaAnswers;
    void answer(std::int16_t result, std::string output = {}) {
        unlhaAnswers.push_back({result, std::move(output)});
    }

    bool temporaryFolderFails = false;  // makeTemporaryFolder answers ""
    // What folderItems answers for a folder; a folder not in it holds nothing.
    std::map<std::string, std::vector<std::string>> folderContents;

    // ---- What happened ----
    // "env NAME", "cwd", "find FOLDER PATTERN", "probe PATH", "delete PATH", "exists PATH",
    // "findExecutable NAME FOLDER", "start A|B|C", "private FOLDER", "help FILE CMD DATA",
    // "unlha SIZE COMMAND" (SIZE is "whole" for the string form), "cursor MODE",
    // "mktemp FOLDER PREFIX", "items FOLDER", "rmtree FOLDER".
    mutable std::vector<std::string> calls;
    std::vector<std::string> commands;  // archiver command texts in order
    std::vector<std::int16_t> sizes;    // the size handed with each buffer call (-1: whole text)
    std::vector<std::vector<std::string>> started;
    std::vector<HelpCall> helpCalls;
    std::int16_t cursorMode = 0;

    // The calls that start with `prefix`.
    std::vector<std::string> callsStartingWith(std::string_view prefix) const;

    // ---- PlatformPort ----
    std::vector<std::string> commandLineWords() const override { return words; }
    std::optional<std::string> environment(std::string_view name) const override;
    std::string currentFolder() const override;
    std::string findFirstFile(std::string_view folder, std::string_view pattern) const override;
    bool createProbeFile(const std::string& path) override;
    bool deleteFile(const std::string& path) override;
    bool fileExists(const std::string& path) const override;
    std::string findExecutable(std::string_view fileName, std::string_view folder) override;
    std::string ownTextViewer() const override { return ownViewer; }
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
    // Recorded as "in FOLDER" in calls, then as UnLha.
    std::int16_t UnLhaIn(const std::string& folder, const std::string& command, char* output,
                         std::int16_t size) override;
    void setArchiverProgress(ArchiverProgressHandler handler) override {
        progressHandler = std::move(handler);
    }

    // The archiver's progress handler, as the program set it ({} when none).
    ArchiverProgressHandler progressHandler;
    // Reports progress as the archiver would during a call: the handler's answer (true: go on).
    bool reportProgress(const ArchiverProgress& progress) {
        return !progressHandler || progressHandler(progress);
    }

  private:
    Answer next(const std::string& command);
};

}  // namespace mokuren::testing
