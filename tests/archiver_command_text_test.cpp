// Command texts: what the engine's tokenizer makes of them, and their exact form.
#include <gtest/gtest.h>

#include <lha/command_text.h>

#include "archiver/command_text.h"

namespace mokuren {
namespace {

std::vector<lha::Token> tokens(const std::string& command) {
    return lha::tokenize(command);
}

// Whatever the archive, folder and entry are called, the engine reads back exactly the
// arguments the program meant, and none of them as a switch.
TEST(CommandText, EveryArgumentReachesTheEngineUnchanged) {
    const std::string arguments[] = {
        "/home/user/A.LZH",
        "C:\\ARC\\DATA.LZH",
        "",
        "a-b",
        "/home/my files/",
        "-jw2",
        "-",
        "-#3",
        "say\"hi\"",
        "\"",
        "\x95\x5C \x8E\xA6",  // 表 (second byte 0x5C), a space, 示
        "tab\there",
        "line\nfeed",
        "caf\\u{E9}.txt",
    };
    for (const auto& argument : arguments) {
        SCOPED_TRACE(argument);
        const EntrySelector entry{argument, 0};
        // Each command, its number of arguments and where this one stands in it.
        const struct {
            std::string text;
            std::size_t count;
            std::vector<std::size_t> at;
        } commands[] = {
            {listCommand(argument), 2, {1}},
            {addCommand(argument, argument), 3, {1, 2}},
            {extractCommand(argument, argument, entry), 5, {2, 3, 4}},
            {extractAllCommand(argument, argument), 5, {2, 3}},
            {deleteCommand(argument, argument, entry), 4, {1, 2, 3}},
            {selfExtractCommand(argument, argument), 4, {1, 2}},
        };
        for (const auto& command : commands) {
            SCOPED_TRACE(command.text);
            const auto read = tokens(command.text);
            ASSERT_EQ(read.size(), command.count);
            for (const std::size_t i : command.at) {
                EXPECT_EQ(read[i].text, argument);
                EXPECT_FALSE(read[i].isSwitch());
            }
        }
    }
}

TEST(CommandText, AnEntryIsSelectedByItsOwnNameOrByItsPosition) {
    // Plain texts, made selectors in the loop: GCC 12 at -O3 warns falsely of uninitialised
    // strings in a table of them.
    struct Case {
        const char* name;
        std::uint64_t position;
        const char* written;
        bool isSwitch;
    };
    const Case cases[] = {
        {"doc/README.TXT", 0, "doc/README.TXT", false},
        {"dup.txt", 7, "-#7", true},  // the position alone: the path would select both
        // Wildcard characters stand for themselves.
        {"*.*", 0, "\\u{002A}.\\u{002A}", false},
        {"a?b*.txt", 0, "a\\u{003F}b\\u{002A}.txt", false},
        {"my *.txt", 0, "\"my \\u{002A}.txt\"", false},
        // A second byte is never "*" or "?": CP932 second bytes start at 0x40.
        {"\x83\x5C.txt", 0, "\x83\x5C.txt", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        const EntrySelector entry{c.name, c.position};
        EXPECT_EQ(selectorArgument(entry), c.written);
        const auto read = tokens(selectorArgument(entry));
        ASSERT_EQ(read.size(), 1u);
        EXPECT_EQ(read[0].isSwitch(), c.isSwitch);
    }
}

TEST(CommandText, TheCommandsAsTheLibraryReadsThem) {
    EXPECT_EQ(listCommand("/a/DATA.LZH"), "l /a/DATA.LZH");
    EXPECT_EQ(addCommand("/a/NEW.LZH", "memo.txt"), "a /a/NEW.LZH memo.txt");
    EXPECT_EQ(extractCommand("/a/DATA.LZH", "/out/", {"doc/README.TXT", 0}),
              "x -c /a/DATA.LZH /out/ doc/README.TXT");
    EXPECT_EQ(extractCommand("/a/DATA.LZH", "/out/", {"dup.txt", 2}), "x -c /a/DATA.LZH /out/ -#2");
    EXPECT_EQ(extractAllCommand("/a/DATA.LZH", "/my out/"), "x -c /a/DATA.LZH \"/my out/\" *.*");
    EXPECT_EQ(deleteCommand("/a/DATA.LZH", "/a/", {"-x", 0}), "d /a/DATA.LZH /a/ \"-x\"");
    EXPECT_EQ(selfExtractCommand("/a/DATA.LZH", "/a/"), "s /a/DATA.LZH /a/ -jw2");
}

}  // namespace
}  // namespace mokuren
