// One engine command run in the test's own process, or the unlha tool in a process of its own,
// for tests that look at its result and text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lha::test {

struct CommandRun {
    std::int16_t code = -1;
    std::string output;
};

// UnLha(command) with its whole output.
CommandRun runCommand(const std::string& command);

#ifdef UNLHA_PATH
// The unlha tool with `args` (UTF-8, as a shell passes them) run in `workDir` in a UTF-8 locale,
// its output (stdout and stderr) read from a pipe or, with `terminal`, from a pseudo-terminal in
// raw mode (so that the bytes are the tool's own, no CR added).
CommandRun runUnlha(const std::vector<std::string>& args, const std::string& workDir,
                    bool terminal = false);
// In a forked child: becomes the tool with `args`, in `workDir` (kept when empty) with `locale`
// as LC_ALL; exits 127 when it cannot.
[[noreturn]] void execUnlha(const std::vector<std::string>& args, const std::string& workDir,
                            const std::string& locale);
#endif

}  // namespace lha::test
