// Hostile command texts: empty, unbalanced quotes, unknown verbs and switches, huge arguments,
// NUL bytes and tiny output buffers. Each gives its result and never crashes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lha/unlha.h"
#include "support/hostile_harness.h"
#include "support/hostile_specs.h"

namespace {

using namespace lha::test;
namespace r = lha::result;

// Feeds odd command lines to the library and checks the result code along with the side effects.
// The first test sends a table of texts through runGuarded, which reports a fatal signal instead
// of a code, and looks at the destination after each one. The second calls UnLha directly, taking
// the full listing from the string form as the reference for what the buffer form writes.
TEST(HostileCommand, OddTextsGiveTheirResults) {
    Scene scene(afterFirst({}));
    const std::string a = scene.archive();
    // The closing slash sets the destination folder apart from the entry names that may follow the
    // archive.
    const std::string d = scene.dest() + "/";
    const std::string longName(100000, 'n');
    std::string manyNames;
    // Each name brings its own leading space, so the list can be put straight after the quoted
    // archive: " n0 n1 n2" and so on.
    for (int i = 0; i < 20000; ++i) manyNames += " n" + std::to_string(i);
    struct CommandCase {
        const char* name;
        std::string text;
        int expected;
    };
    // Quoting makes a word a name: "l" in quotes is no verb, and "-c" in quotes is looked up as an
    // entry and not found. In UnbalancedQuoteSwallowsTheRest the quote before the destination
    // closes the first one, so the archive name gains at least a trailing blank and cannot be
    // opened.
    const CommandCase cases[] = {
        {"Empty", "", r::kBadCommand},
        {"OnlySpaces", "   \t  ", r::kBadCommand},
        {"OnlyQuotes", "\"\"", r::kBadCommand},
        {"QuotedVerb", "\"l\" \"" + a + "\"", r::kBadCommand},
        {"SwitchAsVerb", "-c x \"" + a + "\"", r::kBadCommand},
        {"UnknownVerb", "q \"" + a + "\"", r::kBadCommand},
        {"VerbWithoutArchive", "l", r::kBadCommand},
        {"UnknownSwitch", "x -z \"" + a + "\" \"" + d + "\"", r::kBadCommand},
        {"SwitchOfAnotherVerb", "l -c \"" + a + "\"", r::kBadCommand},
        {"LoneDash", "x - \"" + a + "\"", r::kBadCommand},
        // An unterminated quote runs to the end of the text.
        {"UnbalancedQuoteAtEnd", "l \"" + a, r::kOk},
        {"UnbalancedQuoteSwallowsTheRest", "x \"" + a + " \"" + d, r::kCannotOpen},
        {"QuotedDashIsAName", "x -c \"" + a + "\" \"" + d + "\" \"-c\"", r::kNoMatch},
        {"HugeArchiveName", "l " + longName, r::kCannotOpen},
        {"HugeEntryName", "x \"" + a + "\" \"" + d + "\" " + longName, r::kNoMatch},
        {"TwentyThousandNames", "t \"" + a + "\"" + manyNames, r::kNoMatch},
        {"HugeSwitch", "x -" + longName + " \"" + a + "\"", r::kBadCommand},
        {"ArchiveIsAFolder", "l \"" + scene.outer() + "\"", r::kCannotOpen},
        {"ArchiveMissing", "l \"" + scene.outer() + "/missing.lzh\"", r::kCannotOpen},
        {"DestinationIsAFile", "x \"" + a + "\" \"" + scene.outer() + "/keep.txt/\"",
         r::kCannotWrite},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.name);
        const GuardedRun run = runGuarded(c.text);
        ASSERT_TRUE(run.ended) << "killed by signal " << run.signal;
        // The output is cut to 500 characters because a message could repeat a very long argument.
        EXPECT_EQ(run.code, c.expected) << run.output.substr(0, 500);
        // Nothing extracted by mistake.
        EXPECT_TRUE(scene.destTree().empty());
    }
    scene.expectNothingOutside();
}

// The C-style call: the text ends at the first NUL, the output is cut to the buffer (NUL
// included) and a short buffer never changes the result.
TEST(HostileCommand, CStyleCallCutsOutputAndStopsAtNul) {
    Scene scene(afterFirst({}));
    const std::string list = "l \"" + scene.archive() + "\"";
    std::string whole;
    // The complete listing, against which the buffer calls below are compared.
    ASSERT_EQ(UnLha(list, whole), r::kOk);

    std::string withNul = list;
    withNul.push_back('\0');
    // Were the text read past the NUL, these words would change the result from kOk.
    withNul += " trailing words that would be a bad command";
    char big[4096];
    EXPECT_EQ(UnLha(withNul.c_str(), big, static_cast<std::int16_t>(sizeof big)), r::kOk);
    EXPECT_EQ(std::string(big), whole);

    // Negative and zero sizes must write nothing, 1 leaves room for the NUL alone, and the others
    // may cut the listing.
    for (int size : {-7, 0, 1, 2, 17, 100}) {
        SCOPED_TRACE(size);
        // 128 is more than the largest size tried, so the byte just past the claimed end still
        // belongs to the vector and its X shows any overrun.
        std::vector<char> buffer(128, 'X');
        EXPECT_EQ(UnLha(list.c_str(), buffer.data(), static_cast<std::int16_t>(size)), r::kOk);
        if (size <= 0) {
            EXPECT_EQ(buffer[0], 'X') << "nothing written";
            continue;
        }
        const std::size_t length = std::strlen(buffer.data());
        // Strictly less, because the terminating NUL takes one of the bytes.
        EXPECT_LT(length, static_cast<std::size_t>(size));
        EXPECT_EQ(std::string(buffer.data(), length), whole.substr(0, length));
        EXPECT_EQ(buffer[static_cast<std::size_t>(size)], 'X') << "nothing past the buffer";
    }
    // A null command gives a result code like other bad texts.
    EXPECT_EQ(UnLha(nullptr, big, static_cast<std::int16_t>(sizeof big)), r::kBadCommand);
}

}  // namespace
