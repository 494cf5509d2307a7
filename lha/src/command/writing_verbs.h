// The verbs that change or make files: "a" (add), "d" (delete), "s" (self-extractor).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "command/command_output.h"
#include "command/request.h"

namespace lha {

// "a ARCHIVE FILE...": -lh5- by default; "-lh6" / "-lh7" pick the larger windows, "-best" the
// slowest, tightest parsing of the chosen method.
std::int16_t runAdd(const Request& request, CommandOutput& output);
std::span<const std::string_view> addSwitches();

// "d ARCHIVE [FOLDER/] NAME...": the folder argument is accepted and ignored.
std::int16_t runDelete(const Request& request, CommandOutput& output);

// "s ARCHIVE [FOLDER/] [-jw2]": see sfx/sfx_maker.h for the switch.
std::int16_t runSelfExtractor(const Request& request, CommandOutput& output);
std::span<const std::string_view> selfExtractorSwitches();

}  // namespace lha
