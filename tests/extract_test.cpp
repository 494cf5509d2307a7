// ExtractSelected and ExtractAll against the fake window and platform: the dialog, the exact
// command texts in order, failures and the "err" box.
#include <gtest/gtest.h>

#include "operations/operation_texts.h"
#include "support/operation_fixture.h"

namespace mokuren::testing {
namespace {

using Strings = std::vector<std::string>;

// Four entries are listed, so index 4 is the totals line. The archive's folder, /arc/, is where
// the Save As dialogs are expected to open.
class ExtractTest : public OperationTest {
  protected:
    void SetUp() override {
        form.ArchivePath = "/arc/FOO.LZH";
        list({"README.TXT", "docs/MANUAL.DOC", "SRC.C", "data/long file name.text"});
    }
};

TEST_F(ExtractTest, SelectedEntriesGoInOneCommandInListOrderAndAFailureShowsErrOnce) {
    select({0, 1, 3});
    window.answerDialog("/out/README.TXT");
    platform.answer(7);
    form.ExtractSelected();

    // Of the chosen path only the folder /out/ reaches the command; its file name is dropped. The
    // last entry is quoted because its spaces would otherwise split it into several arguments.
    EXPECT_EQ(platform.commands, (Strings{"x -c /arc/FOO.LZH /out/ README.TXT docs/MANUAL.DOC "
                                          "\"data/long file name.text\""}));
    EXPECT_EQ(platform.sizes, (std::vector<std::int16_t>{20000}));
    // The hourglass appears only after the dialog has closed, and the pointer is restored after
    // the error box, so a failure cannot leave the hourglass on.
    EXPECT_EQ(window.calls,
              (Strings{"show save", "pointer hourglass", "message err", "pointer default"}));

    ASSERT_EQ(window.dialogShows.size(), 1u);
    const CommonDialog& shown = window.dialogShows[0].properties;
    EXPECT_EQ(shown.fileName, "README.TXT");
    EXPECT_EQ(shown.filter, text::kAllFilesFilter);
    EXPECT_EQ(shown.initDir, "/arc/");
    EXPECT_EQ(shown.dialogTitle, kExtractTitle);
    EXPECT_EQ(shown.filterIndex, 1);
    EXPECT_EQ(shown.flags, kFlagHideReadOnly);
    // With cancelError set, a cancelled dialog comes back as an error, so the code that shows it
    // must catch that case.
    EXPECT_TRUE(shown.cancelError);

    // The list is left alone.
    EXPECT_EQ(window.selectedIndices(), (std::vector<int>{0, 1, 3}));
    EXPECT_EQ(window.lines.size(), 5u);
}

TEST_F(ExtractTest, TheTotalsLineIsNeverExtractedAndTheProposedNameIsTheFirstSelectedEntry) {
    select({1, 2, 4});
    window.answerDialog("/out/whatever");
    form.ExtractSelected();
    EXPECT_EQ(window.dialogShows.at(0).properties.fileName, "MANUAL.DOC");  // without its folder
    EXPECT_EQ(platform.commands, (Strings{"x -c /arc/FOO.LZH /out/ docs/MANUAL.DOC SRC.C"}));
}

TEST_F(ExtractTest, NothingToExtractShowsNoDialogAndSendsNothing) {
    for (const std::vector<int>& selection : {std::vector<int>{}, std::vector<int>{4}}) {
        SCOPED_TRACE(selection.size());
        // The selection of the previous round is cleared first, so that each round tests just its
        // own lines.
        window.selected.assign(window.lines.size(), false);
        select(selection);
        form.ExtractSelected();
        EXPECT_TRUE(window.calls.empty());
        EXPECT_TRUE(platform.commands.empty());
    }
}

TEST_F(ExtractTest, CancelOrAFailingDialogEndsQuietly) {
    select({0});
    window.cancelDialog();
    window.failDialog(20477);
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        window.calls.clear();
        form.ExtractSelected();
        form.ExtractAll();
        // The two dialogs are the only window calls: no hourglass and no message box, so the
        // extraction gives up before it touches anything else.
        EXPECT_EQ(window.calls, (Strings{"show save", "show save"}));
    }
    EXPECT_TRUE(platform.commands.empty());
    EXPECT_EQ(form.OutputSize, 0);
}

TEST_F(ExtractTest, OnlyTheFolderOfTheChosenPathIsUsed) {
    struct Case {
        std::string chosen;
        std::string command;
    };
    // The folder keeps its trailing separator, so "/X" gives "/" and not an empty argument. When
    // the folder needs quotes, the separator stays inside them.
    const Case cases[] = {
        {"/elsewhere/deep/OTHER.BIN", "x -c /arc/FOO.LZH /elsewhere/deep/ README.TXT"},
        {"/X", "x -c /arc/FOO.LZH / README.TXT"},  // a file in the root folder
        {"/home/u/My Files/README.TXT", "x -c /arc/FOO.LZH \"/home/u/My Files/\" README.TXT"},
    };
    select({0});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        platform.commands.clear();
        window.answerDialog(c.chosen);
        form.ExtractSelected();
        EXPECT_EQ(platform.commands, Strings{c.command});
    }
}

TEST_F(ExtractTest, ArgumentsThatCouldChangeTheCommandAreQuoted) {
    form.ArchivePath = "/home/u/old \"best\" archives/a.lzh";
    // The first name would read as a switch without quotes; the second holds both a space and a
    // quote.
    list({"-rf", "a b/c\"d.txt"}, {0, 1});
    window.answerDialog("/out/x");
    form.ExtractSelected();
    // A quote inside a quoted argument is doubled: a b/c"d.txt is sent as "a b/c""d.txt". The
    // plain /out/ stays unquoted.
    EXPECT_EQ(
        platform.commands,
        (Strings{
            "x -c \"/home/u/old \"\"best\"\" archives/a.lzh\" /out/ \"-rf\" \"a b/c\"\"d.txt\"",
        }));
}

TEST_F(ExtractTest, ExtractAllRunsOneCommandWhateverIsSelected) {
    select({2});
    window.answerDialog("/out/README.TXT");
    platform.answer(5);
    form.ExtractAll();
    EXPECT_EQ(window.dialogShows.at(0).properties.fileName,
              "README.TXT");  // line 0, not the selection
    EXPECT_EQ(window.dialogShows.at(0).properties.initDir, "/arc/");
    // The pattern *.* stands for the whole archive, so one command is enough however many entries
    // there are and no names have to be passed.
    EXPECT_EQ(platform.commands, Strings{"x -c /arc/FOO.LZH /out/ *.*"});
    EXPECT_EQ(platform.sizes, std::vector<std::int16_t>{20000});
    EXPECT_EQ(window.calls,
              (Strings{"show save", "pointer hourglass", "message err", "pointer default"}));
}

TEST_F(ExtractTest, WithOnlyTheTotalsLineExtractAllStillRunsAndExtractSelectedDoesNothing) {
    list({}, {0});
    window.answerDialog("/out/x");
    form.ExtractSelected();
    EXPECT_TRUE(window.dialogShows.empty());
    form.ExtractAll();
    EXPECT_EQ(window.dialogShows.at(0).properties.fileName, "0 files");
    EXPECT_EQ(platform.commands, Strings{"x -c /arc/FOO.LZH /out/ *.*"});
}

// A command carries as many entries as kCommandTextLimit allows, each whole, in list order; an
// entry whose selector alone is longer still goes, in a command of its own.
TEST_F(ExtractTest, ManyEntriesGoInAsFewCommandsAsTheCommandTextAllows) {
    // Three such names with their spaces and the 23-byte prefix stay within the limit, since the 3
    // * 64 bytes taken off exceed the 26 bytes added. A fourth name would pass it.
    const std::size_t third = kCommandTextLimit / 3 - 64;
    Strings paths;
    for (char c = 'a'; c <= 'g'; ++c) paths.push_back(std::string(third, c));
    // This name alone fills the limit, so with the prefix its command must exceed it.
    paths.push_back(std::string(kCommandTextLimit, 'h'));
    paths.push_back("last.txt");
    list(paths, {0, 1, 2, 3, 4, 5, 6, 7, 8});
    window.answerDialog("/out/x");
    form.ExtractSelected();

    const std::string prefix = "x -c /arc/FOO.LZH /out/";
    std::vector<std::size_t> perCommand;
    Strings sent;
    for (const std::string& command : platform.commands) {
        ASSERT_EQ(command.compare(0, prefix.size(), prefix), 0);
        std::size_t n = 0;
        // Here `at` stands on the space before a name, and the name runs to the next space or to
        // the end. This works only because none of these names holds a space or needs quotes.
        for (std::size_t at = prefix.size(); at < command.size(); ++n) {
            const std::size_t next = command.find(' ', at + 1);
            sent.push_back(command.substr(at + 1, next - at - 1));
            at = next == std::string::npos ? command.size() : next;
        }
        perCommand.push_back(n);
        // A command with a single name may be longer than the limit; one that combines names may
        // not.
        if (n > 1) {
            EXPECT_LE(command.size(), kCommandTextLimit);
        }
    }
    EXPECT_EQ(sent, paths);
    // The groups are abc, def, g, h and last.txt. The g goes alone because h does not fit beside
    // it, and last.txt is not moved forward into g's command, as that would break the list order.
    EXPECT_EQ(perCommand, (std::vector<std::size_t>{3, 3, 1, 1, 1}));
}

// Where two entries share a path, extracting or viewing one line addresses its position alone;
// names holding "*" or "?" stand for themselves; other commands keep the plain name.
TEST_F(ExtractTest, EachCommandAddressesExactlyTheSelectedEntry) {
    // The selection is given as 2, 1, 3, 4, but the command follows the list, so doc/a.txt comes
    // first. Positions count from one: index 2, the second dup.txt, becomes -#3.
    list({"dup.txt", "doc/a.txt", "dup.txt", "*.*", "what?.txt"}, {2, 1, 3, 4});
    window.answerDialog("/out/x");
    form.ExtractSelected();
    // The escapes hold the code points of "*" and "?", so *.* here means the entry of that name
    // and not every entry.
    EXPECT_EQ(platform.commands, (Strings{"x -c /arc/FOO.LZH /out/ doc/a.txt -#3 "
                                          "\\u{002A}.\\u{002A} what\\u{003F}.txt"}));

    platform.commands.clear();
    form.ReadmePath = "/tmp/readme.txt";
    form.ViewerPath = "/usr/bin/mousepad";
    window.selected.assign(window.lines.size(), false);
    select({0, 3});
    form.ViewSelected();
    // Viewing sends one command per entry, unlike extracting, and unpacks into the folder of
    // ReadmePath.
    EXPECT_EQ(platform.commands, (Strings{
                                     "x -c /arc/FOO.LZH /tmp/ -#1",
                                     "x -c /arc/FOO.LZH /tmp/ \\u{002A}.\\u{002A}",
                                 }));
    // The viewer gets the real file name with its plain "*", because the escapes belong to the
    // command text only.
    EXPECT_EQ(platform.started, (std::vector<Strings>{{"/usr/bin/mousepad", "/tmp/dup.txt"},
                                                      {"/usr/bin/mousepad", "/tmp/*.*"}}));
}

}  // namespace
}  // namespace mokuren::testing
