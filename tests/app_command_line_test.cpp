// The command line's words: SplitArgs on one text, and AddArgFiles packing them.
#include <gtest/gtest.h>

#include "app/form1.h"
#include "support/fake_platform.h"
#include "support/fake_window.h"

namespace mokuren {
namespace {

using testing::FakePlatform;
using testing::FakeWindow;

// Checks how Form1 cuts a command line into words and what it does at load with the words the
// platform supplies. The SplitArgs tests call it directly and read the pieces back from ArgWords.
// The AddArgFilesTest cases run Form_Load, where the fake window answers the save dialog and the
// fake platform returns results and records the commands. Words and answers have to be set before
// Form_Load, which does all the work in one call.
TEST(SplitArgs, CutsAtSingleSpaces) {
    struct Case {
        std::string text;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {"c:\\arc\\data.lzh", {"c:\\arc\\data.lzh"}},
        {"a.lzh ", {"a.lzh", ""}},
        {"a  b", {"a", "", "b"}},
        {" ", {"", ""}},
        {"", {""}},
        {"Memo.TXT\tdata.csv", {"Memo.TXT\tdata.csv"}},  // only the space separates
        {"\"a b\"", {"\"a", "b\""}},                     // no quoting
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // New objects for each case, so no words are left over from the one before.
        FakeWindow window;
        FakePlatform platform;
        Form1 form(window, platform);
        // One word more than there are spaces: "a  b" has two and gives 3, the empty text has none
        // and gives 1.
        ASSERT_EQ(form.SplitArgs(c.text), static_cast<std::int16_t>(c.words.size()));
        // ArgWords counts from 1 and the table from 0, so ArgWords[1] is compared with words[0].
        for (std::size_t i = 0; i < c.words.size(); ++i)
            EXPECT_EQ(form.ArgWords[static_cast<int>(i) + 1], c.words[i]);
    }
}

TEST(SplitArgs, WordsPastTheTwentiethAreKept) {
    FakeWindow window;
    FakePlatform platform;
    Form1 form(window, platform);
    std::string text;
    // No space before w1: a leading one would add an empty first word and make the count 24.
    for (int i = 1; i <= 23; ++i) text += (i > 1 ? " w" : "w") + std::to_string(i);
    ASSERT_EQ(form.SplitArgs(text), 23);
    // slots counts from 0 and holds the first twenty words, later ones go to beyond; the index
    // operator counts from 1 across both, so 23 reads the third entry of beyond.
    EXPECT_EQ(form.ArgWords.slots[19], "w20");
    EXPECT_EQ(form.ArgWords.beyond, (std::vector<std::string>{"w21", "w22", "w23"}));
    EXPECT_EQ(form.ArgWords[23], "w23");
}

// The window and platform stay declared above form, which is built from them; members are
// initialised in order of declaration.
struct AddArgFilesTest : ::testing::Test {
    FakeWindow window;
    FakePlatform platform;
    Form1 form{window, platform};

    void words(std::vector<std::string> w) { platform.words = std::move(w); }
};

// One dialog serves all the words: its answer names the archive, and each word gets an "a" command
// of its own.
TEST_F(AddArgFilesTest, AddsEachWordInOrderWithTheDialogAsSet) {
    words({"memo.txt", "data.csv"});
    window.answerDialog("/home/user/NEW.LZH");
    form.Form_Load();
    EXPECT_EQ(platform.commands, (std::vector<std::string>{"a /home/user/NEW.LZH memo.txt",
                                                           "a /home/user/NEW.LZH data.csv"}));
    // Nothing prepares the buffer for these calls: the size is still 0.
    EXPECT_EQ(platform.sizes, (std::vector<std::int16_t>{0, 0}));
    // Stops the test here if no dialog was shown, since the next line indexes the first one.
    ASSERT_EQ(window.dialogShows.size(), 1u);
    const auto& shown = window.dialogShows[0];
    EXPECT_EQ(shown.kind, "save");
    EXPECT_EQ(shown.properties.filter, text::kAddFilter);
    EXPECT_EQ(shown.properties.fileName, "*.LZH");
    EXPECT_EQ(shown.properties.defaultExt, "LZH");
    EXPECT_EQ(shown.properties.initDir, "memo.txt");  // the first word itself, not its folder
    EXPECT_EQ(shown.properties.dialogTitle, text::kAddTitle);
    EXPECT_EQ(shown.properties.filterIndex, 1);
    EXPECT_EQ(shown.properties.flags, 4);
    EXPECT_TRUE(shown.properties.cancelError);
    // Neither the list, the title, the pointer nor ArchivePath changes; the dialog keeps the path.
    EXPECT_TRUE(window.calls == (std::vector<std::string>{"show save"}));
    EXPECT_EQ(form.ArchivePath, "");
    EXPECT_EQ(window.dialog.fileName, "/home/user/NEW.LZH");
}

// Quotes go around a word with a space, a leading hyphen, a quote mark or nothing in it, and inner
// quote marks are doubled. The archive path has a space, so it is quoted in each command.
TEST_F(AddArgFilesTest, QuotesWhatWouldChangeTheCommand) {
    words({"my memo.txt", "-rf", "say\"hi\".txt", ""});
    window.answerDialog("/home/user/My Archives/NEW.LZH");
    form.Form_Load();
    EXPECT_EQ(platform.commands, (std::vector<std::string>{
                                     "a \"/home/user/My Archives/NEW.LZH\" \"my memo.txt\"",
                                     "a \"/home/user/My Archives/NEW.LZH\" \"-rf\"",
                                     "a \"/home/user/My Archives/NEW.LZH\" \"say\"\"hi\"\".txt\"",
                                     "a \"/home/user/My Archives/NEW.LZH\" \"\""}));
}

TEST_F(AddArgFilesTest, CancelOrAFailingDialogAddsNothing) {
    for (int error : {kCancelError, 32751}) {
        SCOPED_TRACE(error);
        // Local objects instead of the fixture's, so that each error number starts with empty
        // records.
        FakeWindow w;
        FakePlatform p;
        p.words = {"memo.txt"};
        w.failDialog(error);
        Form1 f(w, p);
        f.Form_Load();
        EXPECT_TRUE(p.commands.empty());
        EXPECT_TRUE(w.messages.empty());
    }
}

TEST_F(AddArgFilesTest, AFailingWordShowsErrAndTheOthersAreStillAdded) {
    words({"a.txt", "missing.txt", "c.txt"});
    window.answerDialog("/x/NEW.LZH");
    // One answer per command, in order: the 2 falls to missing.txt and causes the single "err".
    platform.answer(0);
    platform.answer(2);
    platform.answer(0);
    form.Form_Load();
    EXPECT_EQ(platform.commands.size(), 3u);
    EXPECT_EQ(window.messages, (std::vector<std::string>{"err"}));
    // The dialog appears once only; the failure does not bring it up again.
    EXPECT_EQ(window.calls, (std::vector<std::string>{"show save", "message err"}));
}

TEST_F(AddArgFilesTest, MoreThanTwentyWordsAreAllAdded) {
    std::vector<std::string> many;
    for (int i = 1; i <= 25; ++i) many.push_back("f" + std::to_string(i));
    words(many);
    window.answerDialog("/x/NEW.LZH");
    form.Form_Load();
    ASSERT_EQ(platform.commands.size(), 25u);
    // Index 24 is the 25th command, so words beyond the twenty slots arrive in order too.
    EXPECT_EQ(platform.commands[24], "a /x/NEW.LZH f25");
}

}  // namespace
}  // namespace mokuren
