// POSIX services behind the platform port.
#include "platform/posix_platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <lha/codepage.h>
#include <lha/command_text.h>
#include <lha/system_path.h>
#include <lha/unlha.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/xdg_association.h"

extern char** environ;

namespace mokuren {
namespace {

void report(std::string_view what) {
    std::fprintf(stderr, "mokuren: %.*s\n", static_cast<int>(what.size()), what.data());
}

// A message in the program's exact CP932 text, for the terminal.
void reportProblem(const lha::PathConversion& conversion) {
    const std::string cp932 = lha::describePathProblem(conversion);
    report(lha::cp932ExactToUtf8(cp932).value_or(cp932));
}

// A path of the program's on its way to the system: the file or folder it names, through the
// engine's resolver; nullopt (reported) when it names none exactly (two existing names answer
// to it, or its bytes are not CP932).
std::optional<std::string> systemPath(std::string_view cp932) {
    lha::PathConversion conversion = lha::systemPathFromCp932(cp932);
    if (!conversion) {
        reportProblem(conversion);
        return std::nullopt;
    }
    return std::move(conversion.path);
}

// A path from the system on its way into the program: the CP932 text that leads back to that
// very file, escapes where CP932 has no faithful form; nullopt (reported) for bytes that are
// not UTF-8.
std::optional<std::string> programPath(std::string_view utf8) {
    lha::PathConversion conversion = lha::cp932PathFromSystem(utf8, true);
    if (!conversion) {
        reportProblem(conversion);
        return std::nullopt;
    }
    return std::move(conversion.path);
}

std::string selfFolder() {
    std::string buffer(4096, '\0');
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n <= 0) return {};
    buffer.resize(static_cast<std::size_t>(n));
    const auto slash = buffer.rfind('/');
    return slash == std::string::npos ? std::string() : buffer.substr(0, slash);
}

}  // namespace

PosixPlatform::PosixPlatform(std::vector<std::string> arguments) {
    // Every argument is a file for the program (an archive to list, files to add).
    for (auto& argument : arguments) {
        if (auto word = programPath(argument)) {
            words_.push_back(std::move(*word));
        } else {
            unconvertible_.push_back(std::move(argument));
        }
    }
    const std::string folder = selfFolder();
    if (!folder.empty() && access((folder + "/mokuren-viewer").c_str(), X_OK) == 0)
        ownViewer_ = folder + "/mokuren-viewer";
}

std::vector<std::string> PosixPlatform::commandLineWords() const {
    return words_;
}

std::optional<std::string> PosixPlatform::environment(std::string_view name) const {
    const char* value = std::getenv(std::string(name).c_str());
    if (!value) return std::nullopt;
    // The program reads only folders from the environment (TMP, TMPDIR).
    return programPath(value);
}

std::string PosixPlatform::currentFolder() const {
    std::string buffer(4096, '\0');
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE || buffer.size() > (1u << 20)) return {};
        buffer.resize(buffer.size() * 2);
    }
    buffer.resize(std::strlen(buffer.c_str()));
    return programPath(buffer).value_or("");
}

std::string PosixPlatform::findFirstFile(std::string_view folder, std::string_view pattern) const {
    if (folder.empty()) return {};
    const auto dir = systemPath(folder);
    const auto pat = lha::cp932ExactToUtf8(pattern);
    if (!dir || !pat) return {};
    DIR* handle = opendir(dir->c_str());
    if (!handle) return {};
    // The smallest matching name, so that the answer does not depend on the folder's order.
    std::string best;
    while (const dirent* entry = readdir(handle)) {
        const char* name = entry->d_name;
        if (name[0] == '.') continue;
        if (fnmatch(pat->c_str(), name, FNM_CASEFOLD) != 0) continue;
        struct stat st {};
        if (fstatat(dirfd(handle), name, &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
        // The name as the program would reach it again inside that folder.
        const lha::PathConversion converted =
            lha::cp932PathFromSystem(*dir + (dir->back() == '/' ? "" : "/") + name, true);
        if (!converted) continue;
        const std::string found = converted.path.substr(converted.path.rfind('/') + 1);
        if (best.empty() || found < best) best = found;
    }
    closedir(handle);
    return best;
}

bool PosixPlatform::createProbeFile(const std::string& path) {
    const auto sys = systemPath(path);
    if (!sys) return false;
    const int fd = open(sys->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool written = write(fd, "\n", 1) == 1;
    close(fd);
    if (!written) {
        unlink(sys->c_str());
        return false;
    }
    return true;
}

bool PosixPlatform::deleteFile(const std::string& path) {
    const auto sys = systemPath(path);
    return sys && unlink(sys->c_str()) == 0;
}

bool PosixPlatform::fileExists(const std::string& path) const {
    const auto sys = systemPath(path);
    struct stat st {};
    return sys && stat(sys->c_str(), &st) == 0;
}

std::string PosixPlatform::findExecutable(std::string_view, std::string_view) {
    // The only document the program asks about is a text file.
    const auto association = findAssociation("text/plain", systemXdgEnvironment());
    if (!association) return {};
    const auto program = programPath(association->program);
    if (!program) return {};
    std::string line = lha::quoteArgument(*program);
    for (const auto& argument : association->arguments) {
        const auto word = lha::utf8ToCp932Exact(argument);
        if (!word) return {};
        line += " " + lha::quoteArgument(*word);
    }
    return line;
}

std::string PosixPlatform::ownTextViewer() const {
    if (ownViewer_.empty()) return {};
    return programPath(ownViewer_).value_or("");
}

bool PosixPlatform::startProgram(const std::vector<std::string>& argv) {
    // The program and the file it is to open are paths; the words between are the program's
    // fixed arguments, texts that only change code page.
    std::vector<std::string> sys;
    for (std::size_t i = 0; i < argv.size(); ++i) {
        const bool path = i == 0 || i + 1 == argv.size();
        auto converted = path ? systemPath(argv[i]) : lha::cp932ExactToUtf8(argv[i]);
        if (!converted) return false;
        sys.push_back(std::move(*converted));
    }
    return spawnDetached(sys);
}

bool spawnDetached(const std::vector<std::string>& argv) {
    if (argv.empty() || argv.front().empty() || argv.front().front() != '/') return false;
    std::vector<char*> args;
    for (const auto& word : argv) args.push_back(const_cast<char*>(word.c_str()));
    args.push_back(nullptr);

    posix_spawnattr_t attr;
    if (posix_spawnattr_init(&attr) != 0) return false;
    // A session of its own: the viewer outlives the program and its terminal.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, args[0], &actions, &attr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) return false;
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

std::string PosixPlatform::privateFolderIn(const std::string& folder) {
    const auto sys = systemPath(folder.empty() ? std::string("/") : folder);
    if (!sys) return {};
    struct stat st {};
    if (stat(sys->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) == 0) return folder;

    // A shared folder: predictable names in it could be planted by another user.
    std::string base = folder;
    if (base.empty() || base.back() != '/') base += '/';
    const std::string name = "mokuren-" + std::to_string(getuid());
    const std::string privatePath = *sys + (sys->back() == '/' ? "" : "/") + name;
    if (mkdir(privatePath.c_str(), 0700) != 0 && errno != EEXIST) return {};
    struct stat own {};
    if (lstat(privatePath.c_str(), &own) != 0) return {};
    if (!S_ISDIR(own.st_mode) || own.st_uid != getuid() || (own.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return {};
    return base + name;
}

std::string PosixPlatform::makeTemporaryFolder(const std::string& folder, std::string_view prefix) {
    const auto sys = systemPath(folder.empty() ? std::string("/") : folder);
    if (!sys) return {};
    std::string pattern = *sys + (sys->back() == '/' ? "" : "/") + std::string(prefix) + "XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) return {};  // mode 0700, a name nobody had
    std::string made = folder;
    if (made.empty() || made.back() != '/') made += '/';
    return made + std::string(prefix) + pattern.substr(pattern.size() - 6);
}

std::vector<std::string> PosixPlatform::folderItems(const std::string& folder) const {
    std::vector<std::string> items;
    const auto sys = systemPath(folder);
    if (!sys) return items;
    DIR* dir = opendir(sys->c_str());
    if (dir == nullptr) return items;
    const std::string base = *sys + (sys->back() == '/' ? "" : "/");
    while (const dirent* e = readdir(dir)) {
        const std::string_view name = e->d_name;
        if (name == "." || name == "..") continue;
        if (auto path = programPath(base + std::string(name))) items.push_back(std::move(*path));
    }
    closedir(dir);
    std::sort(items.begin(), items.end());
    return items;
}

namespace {

// Depth first, by path: one folder open at a time however deep the tree. A folder whose mode
// keeps its owner out (an archive may give one 0500) is opened up first; a link is removed, never
// followed.
bool removeSystemTree(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return errno == ENOENT;
    if (!S_ISDIR(st.st_mode)) return unlink(path.c_str()) == 0 || errno == ENOENT;
    if ((st.st_mode & S_IRWXU) != S_IRWXU) chmod(path.c_str(), S_IRWXU);
    std::vector<std::string> names;
    if (DIR* dir = opendir(path.c_str())) {
        while (const dirent* e = readdir(dir)) {
            const std::string_view name = e->d_name;
            if (name != "." && name != "..") names.emplace_back(name);
        }
        closedir(dir);
    }
    bool all = true;
    for (const auto& name : names) all = removeSystemTree(path + "/" + name) && all;
    return (rmdir(path.c_str()) == 0 || errno == ENOENT) && all;
}

}  // namespace

bool PosixPlatform::removeTree(const std::string& folder) {
    const auto sys = systemPath(folder);
    return sys && removeSystemTree(*sys);
}

void PosixPlatform::winHelp(std::uintptr_t window, std::string_view helpFile, std::uint16_t command,
                            std::uint32_t data) {
    if (helpEngine_) helpEngine_(window, helpFile, command, data);
}

std::int16_t PosixPlatform::UnLha(const std::string& command, char* output, std::int16_t size) {
    return ::UnLha(command.c_str(), output, size);
}

std::int16_t PosixPlatform::UnLhaIn(const std::string& folder, const std::string& command,
                                    char* output, std::int16_t size) {
    const auto dir = systemPath(folder);
    const int back = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (!dir || back < 0 || ::chdir(dir->c_str()) != 0) {
        if (back >= 0) ::close(back);
        return 2;
    }
    const std::int16_t result = ::UnLha(command.c_str(), output, size);
    // The window's own relative paths (the archive named on the command line) stay valid.
    const bool restored = ::fchdir(back) == 0;
    ::close(back);
    return restored ? result : std::int16_t{99};
}

std::int16_t PosixPlatform::UnLha(const std::string& command, std::string& output) {
    return ::UnLha(std::string_view(command), output);
}

void PosixPlatform::setArchiverProgress(ArchiverProgressHandler handler) {
    if (!handler) {
        lha::UnLhaSetProgressCallback({});
        return;
    }
    // The engine calls back on this thread, inside UnLha; its answer is the handler's.
    lha::UnLhaSetProgressCallback([handler = std::move(handler)](const lha::Progress& p) {
        return handler(ArchiverProgress{p.entriesDone, p.entriesTotal, p.bytesDone, p.bytesTotal,
                                        std::string(p.entryName), p.waiting});
    });
}

std::int16_t PosixPlatform::UnLhaSetCursorMode(std::int16_t mode) {
    return ::UnLhaSetCursorMode(mode);
}

}  // namespace mokuren
