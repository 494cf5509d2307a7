// The verb table. A verb is one line here; its switches are listed beside it.
#include "command/verbs.h"

#include <array>

#include "command/writing_verbs.h"

namespace lha {
namespace {

constexpr std::array<std::string_view, 0> kNoSwitches{};
constexpr std::array<std::string_view, 4> kExtractSwitches{"-c", "-mb", "-j#", "-#*"};
constexpr std::array<std::string_view, 2> kTestSwitches{"-j#", "-#*"};
constexpr std::array<std::string_view, 1> kSelectSwitches{"-#*"};

// The spans only point at switch lists stored elsewhere, so those must outlive the table. Two
// entries call functions, so the table is filled during start-up: findVerb must not run from
// another file's static initializer.
const std::array kVerbs{
    Verb{"l", kNoSwitches, runList},
    Verb{"x", kExtractSwitches, runExtract},
    Verb{"e", kExtractSwitches, runExtractFlat},
    Verb{"t", kTestSwitches, runTest},
    Verb{"a", addSwitches(), runAdd},
    Verb{"d", kSelectSwitches, runDelete},
    Verb{"s", selfExtractorSwitches(), runSelfExtractor},
};

}  // namespace

const Verb* findVerb(std::string_view name) {
    for (const Verb& verb : kVerbs)
        if (verb.name == name) return &verb;
    return nullptr;
}

bool acceptsSwitch(const Verb& verb, std::string_view name) {
    for (std::string_view s : verb.switches) {
        // Only the last character makes a pattern. "-#*" therefore takes the '*' branch, and its
        // '#' is literal.
        if (!s.empty() && s.back() == '#') {
            const std::string_view stem = s.substr(0, s.size() - 1);
            // The size test demands at least one digit; the search then starts after the stem, so
            // "-j12" passes and "-j1x" fails at 'x'.
            if (name.size() > stem.size() && name.starts_with(stem) &&
                name.find_first_not_of("0123456789", stem.size()) == std::string_view::npos)
                return true;
        } else if (!s.empty() && s.back() == '*') {
            // substr clamps to a shorter name, which then compares unequal. The bare prefix
            // matches too: "-#*" accepts "-#".
            if (name.substr(0, s.size() - 1) == s.substr(0, s.size() - 1)) return true;
        } else if (s == name) {
            return true;
        }
    }
    return false;
}

}  // namespace lha
