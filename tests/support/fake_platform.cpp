// The test platform: scripted answers and a call log.
#include "support/fake_platform.h"

#include <fnmatch.h>

#include <algorithm>
#include <cstring>

namespace mokuren::testing {

// Answers platform calls from fields the test fills in, logging a line in calls before the answer
// is worked out, so failed calls appear too. Probe creation, deletion and the file search share
// the files set: a created probe can be found until it is deleted. The archiver entry points all
// end in next(), which records the command and picks the scripted answer, and UnLhaIn gets there
// through UnLha. Queries that are const log as well, which works because calls is mutable.
std::vector<std::string> FakePlatform::callsStartingWith(std::string_view prefix) const {
    std::vector<std::string> out;
    for (const auto& call : calls)
        if (std::string_view(call).substr(0, prefix.size()) == prefix) out.push_back(call);
    return out;
}

std::optional<std::string> FakePlatform::environment(std::string_view name) const {
    calls.push_back("env " + std::string(name));
    auto it = env.find(std::string(name));
    // An absent name gives nullopt, while a name set to "" gives an empty string, so tests can
    // script the two cases separately.
    if (it == env.end()) return std::nullopt;
    return it->second;
}

std::string FakePlatform::currentFolder() const {
    calls.push_back("cwd");
    return cwd;
}

std::string FakePlatform::findFirstFile(std::string_view folder, std::string_view pattern) const {
    calls.push_back("find " + std::string(folder) + " " + std::string(pattern));
    std::string prefix(folder);
    // The closing slash keeps /home/user from matching /home/user2/a.txt. An empty folder turns
    // into "/" and so searches the root.
    if (prefix.empty() || prefix.back() != '/') prefix += '/';
    const std::string pat(pattern);
    for (const auto& path : files) {
        if (path.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string name = path.substr(prefix.size());
        // Only direct, visible children count: /home/user/sub/a.txt leaves "sub/a.txt", whose
        // slash rules it out.
        if (name.empty() || name.find('/') != std::string::npos || name[0] == '.') continue;
        // The set is sorted, so the first match is the lowest path, whatever order the test listed
        // the files in. The name is returned without its folder.
        if (fnmatch(pat.c_str(), name.c_str(), FNM_CASEFOLD) == 0) return name;
    }
    return {};
}

bool FakePlatform::createProbeFile(const std::string& path) {
    calls.push_back("probe " + path);
    // An existing entry of either kind makes creation fail, so true means that the caller made the
    // file and may delete it.
    if (!probeCreatable || files.count(path) || others.count(path)) return false;
    files.insert(path);
    return true;
}

bool FakePlatform::deleteFile(const std::string& path) {
    calls.push_back("delete " + path);
    if (undeletable.count(path)) return false;
    // False for a path not in files, which includes entries that exist only in others.
    return files.erase(path) > 0;
}

bool FakePlatform::fileExists(const std::string& path) const {
    calls.push_back("exists " + path);
    return files.count(path) > 0 || others.count(path) > 0;
}

std::string FakePlatform::findExecutable(std::string_view fileName, std::string_view folder) {
    calls.push_back("findExecutable " + std::string(fileName) + " " + std::string(folder));
    return association;
}

bool FakePlatform::startProgram(const std::vector<std::string>& argv) {
    std::string joined;
    // The bar keeps word limits visible when a word has blanks: {"view", "My File"} becomes
    // "view|My File".
    for (std::size_t i = 0; i < argv.size(); ++i) joined += (i ? "|" : "") + argv[i];
    calls.push_back("start " + joined);
    started.push_back(argv);
    return startSucceeds;
}

std::string FakePlatform::privateFolderIn(const std::string& folder) {
    calls.push_back("private " + folder);
    // Calling an empty std::function throws, so it is tested first.
    return privateFolder ? privateFolder(folder) : folder;
}

std::string FakePlatform::makeTemporaryFolder(const std::string& folder, std::string_view prefix) {
    calls.push_back("mktemp " + folder + " " + std::string(prefix));
    if (temporaryFolderFails) return {};
    // A slash is added only where the folder lacks one: "/tmp" with prefix "ab" gives
    // "/tmp/abXXXXXX". The name is fixed, so equal arguments give equal names, and nothing is
    // added to files.
    return folder + (folder.empty() || folder.back() != '/' ? "/" : "") + std::string(prefix) +
           "XXXXXX";
}

std::vector<std::string> FakePlatform::folderItems(const std::string& folder) const {
    calls.push_back("items " + folder);
    const auto it = folderContents.find(folder);
    return it == folderContents.end() ? std::vector<std::string>{} : it->second;
}

bool FakePlatform::removeTree(const std::string& folder) {
    // Only logged: files and folderContents keep their entries.
    calls.push_back("rmtree " + folder);
    return true;
}

void FakePlatform::winHelp(std::uintptr_t window, std::string_view helpFile, std::uint16_t command,
                           std::uint32_t data) {
    calls.push_back("help " + std::string(helpFile) + " " + std::to_string(command) + " " +
                    std::to_string(data));
    helpCalls.push_back({window, std::string(helpFile), command, data});
}

FakePlatform::Answer FakePlatform::next(const std::string& command) {
    commands.push_back(command);
    // A handler takes precedence and leaves the queue untouched.
    if (unlhaHandler) return unlhaHandler(command);
    if (unlhaAnswers.empty()) return {};
    Answer a = std::move(unlhaAnswers.front());
    unlhaAnswers.pop_front();
    return a;
}

std::int16_t FakePlatform::UnLha(const std::string& command, char* output, std::int16_t size) {
    calls.push_back("unlha " + std::to_string(size) + " " + command);
    sizes.push_back(size);
    Answer a = next(command);
    if (size > 0 && output != nullptr) {
        // One byte is kept for the NUL: with size 10 and 12 characters of output, 9 are copied and
        // output[9] ends the text. The test for size > 0 must come first, since a negative size
        // would become huge as size_t.
        const std::size_t n = std::min(a.output.size(), static_cast<std::size_t>(size) - 1);
        std::memcpy(output, a.output.data(), n);
        output[n] = '\0';
    }
    return a.result;
}

std::int16_t FakePlatform::UnLha(const std::string& command, std::string& output) {
    calls.push_back("unlha whole " + command);
    // The -1 keeps sizes in step with commands, one entry in each per archiver call.
    sizes.push_back(-1);
    Answer a = next(command);
    output = std::move(a.output);
    return a.result;
}

std::int16_t FakePlatform::UnLhaIn(const std::string& folder, const std::string& command,
                                   char* output, std::int16_t size) {
    // Logs the folder only; UnLha adds its own line and records size and command, so they are not
    // recorded twice.
    calls.push_back("in " + folder);
    return UnLha(command, output, size);
}

std::int16_t FakePlatform::UnLhaSetCursorMode(std::int16_t mode) {
    calls.push_back("cursor " + std::to_string(mode));
    const std::int16_t previous = cursorMode;
    cursorMode = mode;
    return previous;
}

}  // namespace mokuren::testing
