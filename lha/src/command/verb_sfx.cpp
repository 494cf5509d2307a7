// "s": the folder argument is where the program goes; "-jw2" is the only kind of program.
#include <array>
#include <string>

#include "command/writing_verbs.h"
#include "sfx/sfx_maker.h"

namespace lha {
namespace {
constexpr std::array<std::string_view, 1> kSfxSwitches{"-jw2"};
}  // namespace

std::span<const std::string_view> selfExtractorSwitches() {
    return kSfxSwitches;
}

std::int16_t runSelfExtractor(const Request& request, CommandOutput& output) {
    if (!request.names.empty()) {
        output.fail(result::kBadCommand, "s: takes an archive and a folder only");
        return output.result();
    }
    // "/" arrives as an empty base folder: the root, not "no folder given".
    std::string folder;
    if (request.hasBaseFolder) folder = request.baseFolder;
    if (request.hasBaseFolder && folder.empty()) folder.push_back('/');
    return makeSelfExtractor(request.archive, folder, output);
}

}  // namespace lha
