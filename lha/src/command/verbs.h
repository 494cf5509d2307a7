// The verb table: which verbs exist, which switches each accepts, and the function that runs it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archive_reader.h"
#include "archive/extractor.h"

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

// The work of "x"/"e" and of "t" on entries chosen already (`indices`, in archive order), for
// the verbs and the library's handles alike. `archive` and `destinationShown` name them in the
// output (CP932); `destination` is the folder's system path. `existingFails`: a file kept
// because it exists counts as a failure (the verbs' rule) rather than a line of the output.
// `threads` 1 to 256.
std::int16_t extractSelected(const ArchiveReader& reader, std::string_view archive,
                             const std::vector<std::size_t>& indices,
                             const std::string& destination, std::string_view destinationShown,
                             const ExtractOptions& options, bool existingFails, unsigned threads,
                             CommandOutput& output);
std::int16_t testSelected(const ArchiveReader& reader, std::string_view archive,
                          const std::vector<std::size_t>& indices, unsigned threads,
                          CommandOutput& output);

}  // namespace lha
