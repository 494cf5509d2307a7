// The Debian LHA tools (lhasa, bsdtar, 7-Zip, jlha) run as independent readers and writers.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace lha::test {

// True when `tool` is an executable in a folder of PATH.
bool onPath(const std::string& tool);

// Runs a program found on PATH with an argument vector (no shell) in `cwd`, its standard
// streams on /dev/null; its exit code, or -1 when it could not run or did not exit.
int runTool(const std::vector<std::string>& args, const std::filesystem::path& cwd);

}  // namespace lha::test
