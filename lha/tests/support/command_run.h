// One engine command run in the test's own process, for tests that look at its result and text.
#pragma once

#include <cstdint>
#include <string>

namespace lha::test {

struct CommandRun {
    std::int16_t code = -1;
    std::string output;
};

// UnLha(command) with its whole output.
CommandRun runCommand(const std::string& command);

}  // namespace lha::test
