// The command language: tokenizer, request shapes, the verb table's switch rules, and the
// C-style entry point's output buffer.
#include <gtest/gtest.h>

#include <cstring>

#include "command/request.h"
#include "command/verbs.h"
#include "lha/command_text.h"
#include "lha/unlha.h"

namespace lha {
namespace {

TEST(CommandTokenize, QuotingRule) {
    struct Case {
        const char* text;
        std::vector<std::pair<std::string, bool>> tokens;  // text, isSwitch
    };
    const std::vector<Case> cases = {
        {"l A.LZH", {{"l", false}, {"A.LZH", false}}},
        {"  x   -c  A.LZH  ", {{"x", false}, {"-c", true}, {"A.LZH", false}}},
        {"x \"My Docs/A.LZH\" out/", {{"x", false}, {"My Docs/A.LZH", false}, {"out/", false}}},
        {"e \"say \"\"hi\"\".txt\"", {{"e", false}, {"say \"hi\".txt", false}}},
        {"x \"-c\" a", {{"x", false}, {"-c", false}, {"a", false}}},  // quoted: never a switch
        {"x a\"b c\"d", {{"x", false}, {"ab cd", false}}},
        {"x \"\"", {{"x", false}, {"", false}}},
        {"x \"open to the end", {{"x", false}, {"open to the end", false}}},
        {"s A.LZH dir\\ -jw2", {{"s", false}, {"A.LZH", false}, {"dir\\", false}, {"-jw2", true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto tokens = tokenize(c.text);
        // Must stop the test on a mismatch, because the loop below indexes both lists by the same
        // i.
        ASSERT_EQ(tokens.size(), c.tokens.size());
        for (std::size_t i = 0; i < tokens.size(); ++i) {
            EXPECT_EQ(tokens[i].text, c.tokens[i].first);
            EXPECT_EQ(tokens[i].isSwitch(), c.tokens[i].second);
        }
    }
}

// The leading "x " stands in for a verb, so the argument is always token 1. The empty string must
// still produce a token, and "-dash" must come back as a plain name, which only works if
// quoteArgument puts it in quotes.
TEST(CommandTokenize, QuoteArgumentRoundTrips) {
    for (const char* arg : {"plain", "with space", "-dash", "quo\"te", "", "\"\"", "tab\there"}) {
        SCOPED_TRACE(arg);
        const auto tokens = tokenize("x " + quoteArgument(arg));
        ASSERT_EQ(tokens.size(), 2u);
        EXPECT_EQ(tokens[1].text, arg);
        EXPECT_FALSE(tokens[1].isSwitch());
    }
}

TEST(CommandRequest, Shapes) {
    {
        // The program's extract command: switch, archive, folder with trailing separator, name.
        auto p = parseRequest("x -c /home/u/A.LZH /home/u/out\\ README.TXT");
        ASSERT_TRUE(p.ok);
        EXPECT_EQ(p.request.verb, "x");
        EXPECT_TRUE(p.request.hasSwitch("-c"));
        EXPECT_EQ(p.request.archive, "/home/u/A.LZH");
        EXPECT_TRUE(p.request.hasBaseFolder);
        // The trailing backslash marks the token as the folder and is then removed, so the stored
        // folder has no separator at its end.
        EXPECT_EQ(p.request.baseFolder, "/home/u/out");
        EXPECT_EQ(p.request.names, std::vector<std::string>{"README.TXT"});
    }
    {
        // A switch may stand last; a folder is not required.
        auto p = parseRequest("x A.LZH a.txt b.txt -c");
        ASSERT_TRUE(p.ok);
        EXPECT_TRUE(p.request.hasSwitch("-c"));
        EXPECT_FALSE(p.request.hasBaseFolder);
        EXPECT_EQ(p.request.names, (std::vector<std::string>{"a.txt", "b.txt"}));
    }
    {
        // "表\" ends in 0x5C as part of the kanji: not a folder.
        auto p = parseRequest("x A.LZH \x95\x5C");
        ASSERT_TRUE(p.ok);
        EXPECT_FALSE(p.request.hasBaseFolder);
        EXPECT_EQ(p.request.names.size(), 1u);
        auto q = parseRequest("x A.LZH \x95\x5C\x5C NAME");
        ASSERT_TRUE(q.ok);
        // Only the third byte is a separator. Removing it must leave both bytes of the kanji,
        // although the second is also 0x5C.
        EXPECT_EQ(q.request.baseFolder, "\x95\x5C");
    }
    for (const char* root : {"x A.LZH / NAME", "x A.LZH \\ NAME"}) {
        // The root keeps its name: an empty folder would read as "no folder given".
        auto p = parseRequest(root);
        ASSERT_TRUE(p.ok) << root;
        EXPECT_TRUE(p.request.hasBaseFolder) << root;
        EXPECT_EQ(p.request.baseFolder, "/") << root;
    }
    // Blank text has no verb, a switch or a quoted word cannot be the verb, and "x -c" still lacks
    // an archive because a switch does not count as one.
    for (const char* bad : {"", "   ", "-c A.LZH", "\"l\" A.LZH", "l", "x -c"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(parseRequest(bad).ok);
    }
}

TEST(CommandVerbs, SwitchesAreCheckedPerVerb) {
    const Verb* x = findVerb("x");
    ASSERT_NE(x, nullptr);
    EXPECT_TRUE(acceptsSwitch(*x, "-c"));
    // Starts with "-j" like a thread count, but the "w" keeps it from matching that rule.
    EXPECT_FALSE(acceptsSwitch(*x, "-jw2"));
    // Thread counts: "-j" and digits only.
    EXPECT_TRUE(acceptsSwitch(*x, "-j4"));
    EXPECT_FALSE(acceptsSwitch(*x, "-j"));
    EXPECT_FALSE(acceptsSwitch(*x, "-j4x"));
    ASSERT_NE(findVerb("l"), nullptr);
    EXPECT_FALSE(acceptsSwitch(*findVerb("l"), "-c"));
    // Verb lookup is case-sensitive.
    EXPECT_EQ(findVerb("X"), nullptr);

    struct Case {
        const char* command;
        std::int16_t result;
    };
    // "-j0" and "-j999" consist of digits yet are refused, so the value is limited as well as the
    // form. The last command is well formed and fails only when the archive is opened, hence the
    // different code.
    for (Case c :
         {Case{"q A.LZH", result::kBadCommand}, Case{"l -c A.LZH", result::kBadCommand},
          Case{"t -z A.LZH", result::kBadCommand}, Case{"x", result::kBadCommand},
          Case{"t -j0 A.LZH", result::kBadCommand}, Case{"a -j999 A.LZH f", result::kBadCommand},
          Case{"l /nonexistent/A.LZH", result::kCannotOpen}}) {
        SCOPED_TRACE(c.command);
        std::string out;
        EXPECT_EQ(UnLha(c.command, out), c.result);
        EXPECT_FALSE(out.empty());  // says what failed
    }
}

TEST(CommandOutputBuffer, CutsTextNeverResult) {
    std::string whole;
    const std::int16_t code = UnLha("q", whole);
    ASSERT_EQ(code, result::kBadCommand);
    // Guarantees that the 4-byte buffer below really cuts the message.
    ASSERT_GT(whole.size(), 5u);
    {
        char buffer[4] = {'x', 'x', 'x', 'x'};
        EXPECT_EQ(UnLha("q", buffer, 0), code);
        EXPECT_EQ(std::memcmp(buffer, "xxxx", 4), 0);  // size 0 writes nothing
    }
    {
        char buffer[4] = {'x', 'x', 'x', 'x'};
        EXPECT_EQ(UnLha("q", buffer, 4), code);
        // Four bytes hold three characters and the terminating NUL, which building a string from
        // the buffer relies on.
        EXPECT_EQ(std::string(buffer), whole.substr(0, 3));
    }
    {
        // Ten spare bytes filled with 'x' make a missing terminator show up as extra text in the
        // comparison.
        std::vector<char> buffer(whole.size() + 10, 'x');
        EXPECT_EQ(UnLha("q", buffer.data(), static_cast<std::int16_t>(buffer.size())), code);
        EXPECT_EQ(std::string(buffer.data()), whole);
    }
    // A null command with no buffer at all is still answered with a result code.
    EXPECT_EQ(UnLha(nullptr, nullptr, 0), result::kBadCommand);
}

}  // namespace
}  // namespace lha
