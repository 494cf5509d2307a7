// A command text taken apart: verb, switches, archive, base folder and names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lha {

// Every text here is CP932 bytes, as the command text carried them (quotes removed).
struct Request {
    std::string verb;                   // "l", "x", "e", "t", "a", "d", "s", ...
    std::vector<std::string> switches;  // unquoted arguments starting with '-', in order ("-c")
    std::string archive;                // the first non-switch argument after the verb
    // The argument after the archive when it ends with '/' or '\' (a real separator, not the
    // second byte of a CP932 character), with that one trailing separator removed; the root
    // stays "/". Empty when the command names no base folder.
    std::string baseFolder;
    bool hasBaseFolder = false;
    std::vector<std::string> names;  // the remaining arguments
    // Every non-switch argument after the verb, in order (archive first), for verbs that read
    // their arguments differently (e.g. "a" takes file paths, not a base folder).
    std::vector<std::string> arguments;

    bool hasSwitch(std::string_view name) const {
        for (const auto& s : switches)
            if (s == name) return true;
        return false;
    }
};

// The "-#N" switches (entries by position), in order.
std::vector<std::string> positionSwitches(const Request& request);

// Parses a command text with the quoting rule of lha/command_text.h. The verb is the first argument
// and must be unquoted and not a switch. `ok` is false, and `problem` says why, when the text
// has no verb or no archive; the caller reports a bad command.
struct ParsedRequest {
    bool ok = false;
    std::string problem;  // why the text is not a command (for the output text)
    Request request;
};
ParsedRequest parseRequest(std::string_view commandText);

}  // namespace lha
