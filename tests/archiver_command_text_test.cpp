// Command texts: the quoting rule, and cutting a command line back into its words.
#include <gtest/gtest.h>

#include "archiver/command_text.h"

namespace mokuren {
namespace {

TEST(CommandText, QuotesOnlyWhatWouldChangeTheCommand) {
    struct Case {
        std::string argument;
        std::string written;
    };
    const Case cases[] = {
        {"/home/user/A.LZH", "/home/user/A.LZH"},
        {"C:\\ARC\\DATA.LZH", "C:\\ARC\\DATA.LZH"},
        {"", "\"\""},
        {"*.*", "*.*"},
        {"a-b", "a-b"},
        {"/home/my files/", "\"/home/my files/\""},
        {"-jw2", "\"-jw2\""},
        {"-", "\"-\""},
        {"say\"hi\"", "\"say\"\"hi\"\"\""},
        {"\x95\x5C \x8E\xA6", "\"\x95\x5C \x8E\xA6\""},
        {"tab\there", "\"tab\there\""},
        {"line\nfeed", "\"line\nfeed\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        EXPECT_EQ(quoteArg(c.argument), c.written);
        EXPECT_EQ(splitCommandLine(quoteArg(c.argument)), std::vector<std::string>{c.argument});
    }
}

TEST(CommandText, TheCommandsAsTheLibraryReadsThem) {
    EXPECT_EQ(listCommand("/a/DATA.LZH"), "l /a/DATA.LZH");
    EXPECT_EQ(addCommand("/a/NEW.LZH", "memo.txt"), "a /a/NEW.LZH memo.txt");
    EXPECT_EQ(extractCommand("/a/DATA.LZH", "/out/", "doc/README.TXT"),
              "x -c /a/DATA.LZH /out/ doc/README.TXT");
    EXPECT_EQ(extractAllCommand("/a/DATA.LZH", "/my out/"), "x -c /a/DATA.LZH \"/my out/\" *.*");
    EXPECT_EQ(deleteCommand("/a/DATA.LZH", "/a/", "-x"), "d /a/DATA.LZH /a/ \"-x\"");
    EXPECT_EQ(selfExtractCommand("/a/DATA.LZH", "/a/"), "s /a/DATA.LZH /a/ -jw2");
}

TEST(CommandText, splitCommandLine) {
    struct Case {
        std::string line;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {"/usr/bin/mousepad", {"/usr/bin/mousepad"}},
        {"/usr/bin/gedit --new-window \"/tmp/my file.txt\"",
         {"/usr/bin/gedit", "--new-window", "/tmp/my file.txt"}},
        {"  a   b  ", {"a", "b"}},
        {"\"\"", {""}},
        {"a\"b c\"d", {"ab cd"}},
        {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(splitCommandLine(c.line), c.words);
    }
}

}  // namespace
}  // namespace mokuren
