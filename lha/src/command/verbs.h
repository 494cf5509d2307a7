// The verb table: which verbs exist, which switches each accepts, and the function that runs it.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "command/command_output.h"
#include "command/request.h"

namespace lha {

// Runs a parsed request; returns a code of lha::result (lha/unlha.h). The switches were already
// checked against the verb's list.
using VerbFunction = std::int16_t (*)(const Request& request, CommandOutput& output);

struct Verb {
    std::string_view name;
    // Switches the verb accepts, exactly as written ("-c"). An entry ending in '*' accepts every
    // switch starting with what precedes it ("-jw*" accepts "-jw2"); one ending in '#' accepts
    // what precedes it followed by digits ("-j#" accepts "-j4", not "-j" or "-jw2").
    std::span<const std::string_view> switches;
    VerbFunction run;
};

// The verb called `name`, or nullptr.
const Verb* findVerb(std::string_view name);

// True when `verb` accepts the switch `name`.
bool acceptsSwitch(const Verb& verb, std::string_view name);

// The reading verbs (verb_list.cpp; "x", "e" and "t" in verb_extract.cpp). The writing verbs are
// in writing_verbs.h.
std::int16_t runList(const Request& request, CommandOutput& output);
std::int16_t runExtract(const Request& request, CommandOutput& output);      // "x": keeps folders
std::int16_t runExtractFlat(const Request& request, CommandOutput& output);  // "e": no folders
std::int16_t runTest(const Request& request, CommandOutput& output);

}  // namespace lha
