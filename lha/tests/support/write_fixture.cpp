// Scratch folders, files, child processes: see write_fixture.h.
#include "support/write_fixture.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <gtest/gtest.h>

#include "archive/archive_reader.h"
#include "archive/atomic_file.h"
#include "codec/decoder.h"
#include "codec/sink.h"
#include "common/crc16.h"
#include "lha/unlha.h"

extern char** environ;

namespace lha::test {

void makeDirs(const std::string& path) {
    std::filesystem::create_directories(path);
}

bool exists(const std::string& path) {
    // lstat does not follow links, so a dangling symlink counts as existing.
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> tempFilesIn(const std::string& folder) {
    std::vector<std::string> names;
    // Looks at the folder itself only, not below it; a missing folder throws.
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        std::string name = e.path().filename().string();
        if (name.starts_with(kTempPrefix)) names.push_back(name);
    }
    return names;
}

// Builds word text by letting each noise byte pick one of the 12 words, so the same noise gives
// the same text. A byte of 14 picks index 2, "of ".
std::vector<std::uint8_t> textBytes(std::size_t size, std::uint32_t seed) {
    static const char* const kWords[] = {"the ",  "archive ", "of ",   "entries ",
                                         "and ",  "header ",  "data ", "window ",
                                         "list ", "folder\n", "name ", "size "};
    // The extra 16 keep the request above zero for sizes below 3, as the modulo below needs a
    // non-empty buffer. Noise that runs out is reused from its start.
    auto noise = randomBytes(size / 3 + 16, seed);
    std::vector<std::uint8_t> out;
    out.reserve(size + 16);
    std::size_t i = 0;
    while (out.size() < size) {
        std::string_view w = kWords[noise[i++ % noise.size()] % 12];
        out.insert(out.end(), w.begin(), w.end());
    }
    // The last word can overshoot by up to 7 bytes, which the reserve allows for; it is cut here
    // to the exact size.
    out.resize(size);
    return out;
}

// Forks, points the child's stdout and stderr at the log file or /dev/null, and waits for it to
// end. Standard input stays that of the test process.
int runProgram(const std::vector<std::string>& argv, const std::string& workDir, std::string* log) {
    std::string logPath;
    if (log)
        logPath = std::filesystem::temp_directory_path().string() + "/wrlog-" +
                  std::to_string(::getpid()) + ".txt";
    pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        // _exit leaves without running exit handlers or flushing stdio buffers copied from the
        // test process. The caller receives 127 as an ordinary exit status, here and when execvp
        // fails.
        if (!workDir.empty() && ::chdir(workDir.c_str()) != 0) ::_exit(127);
        int fd = ::open(log ? logPath.c_str() : "/dev/null", O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) {
            ::dup2(fd, 1);
            ::dup2(fd, 2);
            ::close(fd);
        }
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
    }
    if (log) {
        // Read only after the wait, when the program has finished writing; the file is then
        // removed.
        auto bytes = readFile(logPath);
        log->assign(bytes.begin(), bytes.end());
        ::unlink(logPath.c_str());
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string findProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    // An unset PATH falls back to the two usual folders.
    std::string_view rest = path ? path : "/usr/bin:/bin";
    while (!rest.empty()) {
        auto colon = rest.find(':');
        std::string candidate = std::string(rest.substr(0, colon)) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        // No colon means this was the last folder. With "/a:/b" the first pass tries /a and leaves
        // "/b", the second tries /b and stops here.
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    return "";
}

// Returns without waiting, so the test can act while the tool runs; pass the id to waitExit to
// collect the status.
int spawnUnlha(const std::vector<std::string>& args) {
#ifdef UNLHA_PATH
    std::vector<std::string> argv{UNLHA_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    // Pointers are taken only once argv is complete, since growing it could move the strings.
    for (const auto& a : argv) cargv.push_back(const_cast<char*>(a.c_str()));
    cargv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, UNLHA_PATH, &actions, nullptr, cargv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
#else
    (void)args;
    return -1;
#endif
}

int waitExit(int pid) {
    int status = 0;
    // A failed spawnUnlha hands on -1, which waitpid would take as "any child"; the check keeps
    // other children from being collected.
    if (pid <= 0 || ::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int unlha(const std::string& command, std::string* output) {
    std::string text;
    int result = UnLha(command, text);
    // The text is handed over whatever the result, so a failing command's output can be examined
    // too.
    if (output) *output = text;
    return result;
}

std::map<std::string, std::vector<std::uint8_t>> decodeArchive(const std::string& path) {
    std::map<std::string, std::vector<std::uint8_t>> out;
    auto reader = ArchiveReader::open(path);
    EXPECT_TRUE(reader.ok()) << path;
    // EXPECT_TRUE records the failure but carries on, so this return is what prevents use of a
    // reader that did not open.
    if (!reader) return out;
    EXPECT_TRUE(reader->walkStatus().ok()) << path;
    for (const auto& e : reader->entries()) {
        if (e.isDirectory) {
            std::string name = e.path;
            if (name.empty() || name.back() != '/') name.push_back('/');
            // Indexing the map is enough to create the empty vector for the folder.
            out[name];
            continue;
        }
        VectorSink sink;
        Status s = decode(e.method, *reader->packedData(e), e.originalSize, sink);
        EXPECT_TRUE(s.ok()) << e.path;
        // The CRC must be taken before the bytes are moved into the map below. A mismatch fails
        // the test, yet the entry is still stored and the loop goes on; of two entries with one
        // path the later stays.
        EXPECT_EQ(crc16(sink.bytes), e.crc) << e.path;
        out[e.path] = std::move(sink.bytes);
    }
    return out;
}

// The tool runs inside dest, so a relative archive path would be looked up there. On a false
// return ok is left untouched.
bool peerExtract(const std::string& tool, const std::string& archive, const std::string& dest,
                 bool& ok, std::string* log) {
    std::string program = findProgram(tool);
    if (program.empty()) return false;
    makeDirs(dest);
    std::vector<std::string> argv;
    if (tool == "lhasa")
        argv = {program, "xq", archive};
    else if (tool == "bsdtar")
        argv = {program, "-xf", archive};
    else if (tool == "7zz")
        argv = {program, "x", "-y", "-bd", archive};
    else if (tool == "jlha")
        argv = {program, "xq", archive};
    else
        return false;
    ok = runProgram(argv, dest, log) == 0;
    return true;
}

}  // namespace lha::test
