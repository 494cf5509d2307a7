// The verbs that change or make files: "a" (add), "d" (delete), "s" (self-extractor).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "codec/encoder.h"
#include "command/command_output.h"
#include "command/request.h"

namespace lha {

// "a ARCHIVE FILE...": -lh5- by default; "-lh6" / "-lh7" pick the larger windows, "-best" the
// slowest, tightest parsing of the chosen method.
std::int16_t runAdd(const Request& request, CommandOutput& output);
std::span<const std::string_view> addSwitches();

// Adds `inputs` (CP932 paths as the command named them) to the archive at `archive` (CP932),
// creating it or replacing entries of the same path. All or nothing: on any failure (a missing
// or unreadable input, a name that has no CP932 form, a broken existing archive, a write error)
// the archive stays exactly as it was and the output says why. Returns a code of lha::result.
// Up to `threads` threads read and compress (0: every usable core); the archive is the same
// for every number.
std::int16_t addToArchive(const std::string& archive, const std::vector<std::string>& inputs,
                          const EncoderOptions& options, CommandOutput& output,
                          unsigned threads = 0);

// "d ARCHIVE [FOLDER/] NAME...": the folder argument is accepted and ignored.
std::int16_t runDelete(const Request& request, CommandOutput& output);

// Deletes the entries that `names` and the "-#N" `positions` select (the matching of "x"),
// copying every other entry byte for byte. All or nothing: a name or position that selects
// nothing, or a name that matches only by file name in more than one folder (ambiguous), fails
// the command and leaves the archive byte-identical. `archive` is CP932. Returns a code of
// lha::result.
std::int16_t deleteFromArchive(const std::string& archive, const std::vector<std::string>& names,
                               CommandOutput& output,
                               const std::vector<std::string>& positions = {});

// "s ARCHIVE [FOLDER/] [-jw2]": see sfx/sfx_maker.h for the switch.
std::int16_t runSelfExtractor(const Request& request, CommandOutput& output);
std::span<const std::string_view> selfExtractorSwitches();

}  // namespace lha
