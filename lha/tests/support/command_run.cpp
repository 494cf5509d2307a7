/*
 * Runs commands for tests and hands back their result code and text, either by calling UnLha in
 * the same process or by starting the unlha program in a forked child. The child's stdout and
 * stderr share one channel, which the parent reads to its end before collecting the exit status.
 */
#include "support/command_run.h"

#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "lha/unlha.h"

namespace lha::test {

CommandRun runCommand(const std::string& command) {
    CommandRun run;
    run.code = UnLha(command, run.output);
    return run;
}

#ifdef UNLHA_PATH
CommandRun runUnlha(const std::vector<std::string>& args, const std::string& workDir,
                    bool terminal) {
    int readEnd = -1;
    pid_t pid = -1;
    if (terminal) {
        termios raw{};
        ::cfmakeraw(&raw);
        pid = ::forkpty(&readEnd, nullptr, &raw, nullptr);
    } else {
        int fds[2];
        if (::pipe(fds) != 0) return {};
        pid = ::fork();
        if (pid == 0) {
            ::dup2(fds[1], 1);
            ::dup2(fds[1], 2);
            ::close(fds[0]);
            ::close(fds[1]);
        } else {
            ::close(fds[1]);
            // The parent has closed its copy of the write end by now; while one stayed open here,
            // the read loop would never see the end of the pipe.
            readEnd = fds[0];
        }
    }
    if (pid < 0) return {};
    if (pid == 0) {
        if (terminal) ::dup2(1, 2);
        execUnlha(args, workDir, "C.UTF-8");
    }
    CommandRun o;
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(readEnd, chunk, sizeof chunk);
        if (n > 0) {
            o.output.append(chunk, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;  // end of the pipe, or EIO once the terminal's last writer has gone
    }
    ::close(readEnd);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by a signal has no exit status and gives -1.
    o.code = static_cast<std::int16_t>(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return o;
}

void execUnlha(const std::vector<std::string>& args, const std::string& workDir,
               const std::string& locale) {
    ::setenv("LC_ALL", locale.c_str(), 1);
    if (!workDir.empty() && ::chdir(workDir.c_str()) != 0) ::_exit(127);
    // The pointers borrow from args, which outlives them because execv either replaces the process
    // or is followed by _exit.
    std::vector<char*> argv{const_cast<char*>(UNLHA_PATH)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(UNLHA_PATH, argv.data());
    ::_exit(127);
}
#endif

}  // namespace lha::test
