// Helpers for the tests of the writing commands: a scratch folder, files, child processes and
// the Debian peer tools.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "support/encoder_peers.h"
#include "support/files.h"

namespace lha::test {

void makeDirs(const std::string& path);
bool exists(const std::string& path);
// Names in `folder` that start with our temporary-file prefix.
std::vector<std::string> tempFilesIn(const std::string& folder);

// Deterministic test data beside randomBytes() and textLike() of encoder_peers.h.
std::vector<std::uint8_t> textBytes(std::size_t size, std::uint32_t seed);

// Runs `argv` (argv[0] a full path, or a name found on PATH) in `workDir` (empty: ours) and
// returns its exit status (-1 when it could not start or was killed). Output goes to `log`
// when given, else is discarded.
int runProgram(const std::vector<std::string>& argv, const std::string& workDir = "",
               std::string* log = nullptr);
// The full path of a program on PATH, or "" when it is not installed.
std::string findProgram(const std::string& name);

// Starts the unlha tool (of this build; -1 when there is none) with `args`, without a shell,
// its output discarded, and returns its process id.
int spawnUnlha(const std::vector<std::string>& args);
// Waits for a child; its exit status, or -1 when a signal ended it.
int waitExit(int pid);

// UnLha with a command text; the output text goes to `output` when given.
int unlha(const std::string& command, std::string* output = nullptr);

// Every entry of the archive at `path` decoded by our own reader, with its CRC checked:
// path -> bytes (folders map to an empty vector and a trailing '/'). Fails the test on error.
std::map<std::string, std::vector<std::uint8_t>> decodeArchive(const std::string& path);

// Extracts the archive with a peer tool into `dest` and returns false when the tool is missing
// (`tool`: "lhasa", "bsdtar", "7zz", "jlha"). `ok` tells whether it succeeded.
bool peerExtract(const std::string& tool, const std::string& archive, const std::string& dest,
                 bool& ok, std::string* log = nullptr);

}  // namespace lha::test
