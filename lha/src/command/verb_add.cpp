// "a": switches to encoder options, arguments to inputs.
#include <array>

#include "archive/add.h"
#include "command/writing_verbs.h"

namespace lha {
namespace {
constexpr std::array<std::string_view, 4> kAddSwitches{"-lh5", "-lh6", "-lh7", "-best"};
}  // namespace

std::span<const std::string_view> addSwitches() {
    return kAddSwitches;
}

std::int16_t runAdd(const Request& request, CommandOutput& output) {
    EncoderOptions options;
    if (request.hasSwitch("-lh6")) options.method = Method::Lh6;
    if (request.hasSwitch("-lh7")) options.method = Method::Lh7;
    if (request.hasSwitch("-lh5")) options.method = Method::Lh5;
    if (request.hasSwitch("-best")) options.level = 9;
    // "a" takes plain file paths: a trailing '/' names a folder to add, not a base folder.
    std::vector<std::string> inputs;
    if (request.arguments.size() > 1)
        inputs.assign(request.arguments.begin() + 1, request.arguments.end());
    return addToArchive(request.archive, inputs, options, output);
}

}  // namespace lha
