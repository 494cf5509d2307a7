/*
 * Runs UnLha in-process and returns its code and filled output string.
 */
#include "support/command_run.h"

#include "lha/unlha.h"

namespace lha::test {

CommandRun runCommand(const std::string& command) {
    CommandRun run;
    run.code = UnLha(command, run.output);
    return run;
}

}  // namespace lha::test
