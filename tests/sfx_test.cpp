// File_Exe against the fake window and platform: the proposed name, the dialog and the "s"
// command with the chosen folder only.
#include <gtest/gtest.h>

#include "operations/operation_texts.h"
#include "support/operation_fixture.h"

namespace mokuren::testing {
namespace {

using Strings = std::vector<std::string>;

class SfxTest : public OperationTest {
  protected:
    void SetUp() override {
        form.ArchivePath = "/arc/DOCS.LZH";
        list({"README.TXT"});
    }
};

TEST_F(SfxTest, TheDialogProposesTheArchiveWithTheFileNamesExtensionReplaced) {
    struct Case {
        std::string archive;
        std::string proposed;
        std::string folder;
    };
    const Case cases[] = {
        {"/arc/DOCS.LZH", "/arc/DOCS.EXE", "/arc/"},
        {"/v1.0/DOCS.LZH", "/v1.0/DOCS.EXE", "/v1.0/"},  // dots in folders do not count
        {"/home/u/.cache/a.lzh", "/home/u/.cache/a.EXE", "/home/u/.cache/"},
        {"/tmp/dot.dir/A.LZH", "/tmp/dot.dir/A.EXE", "/tmp/dot.dir/"},
        {"/arc/a.tar.lzh", "/arc/a.tar.EXE", "/arc/"},  // the extension is after the last dot
        {"/arc/DOCS", "/arc/DOCS.EXE", "/arc/"},
        {"/arc/.hidden", "/arc/.hidden.EXE", "/arc/"},  // a leading dot is no extension
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.archive);
        window.dialogShows.clear();
        form.ArchivePath = c.archive;
        window.cancelDialog();
        form.File_Exe();
        ASSERT_EQ(window.dialogShows.size(), 1u);
        const CommonDialog& shown = window.dialogShows[0].properties;
        EXPECT_EQ(shown.fileName, c.proposed);
        EXPECT_EQ(shown.initDir, c.folder);
        EXPECT_EQ(shown.filter, kExeFilter);
        EXPECT_EQ(shown.dialogTitle, kExeTitle);
        EXPECT_EQ(shown.filterIndex, 1);
        EXPECT_EQ(shown.flags, kFlagHideReadOnly);
        // Cancel leaves the proposed name in the dialog and changes nothing else.
        EXPECT_EQ(window.dialog.fileName, c.proposed);
    }
    EXPECT_TRUE(platform.commands.empty());
    EXPECT_EQ(window.callsStartingWith("pointer"), Strings{});
    EXPECT_EQ(form.OutputSize, 0);
    EXPECT_EQ(form.OutputBuffer.text(), "");  // still the NULs it started with
}

TEST_F(SfxTest, OnlyTheChosenFolderReachesTheCommand) {
    struct Case {
        std::string chosen;
        std::string command;
    };
    const Case cases[] = {
        {"/out/OTHER.EXE", "s /arc/DOCS.LZH /out/ -jw2"},
        {"/DOCS.EXE", "s /arc/DOCS.LZH / -jw2"},
        {"/my out/-x.EXE", "s /arc/DOCS.LZH \"/my out/\" -jw2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        platform.commands.clear();
        window.answerDialog(c.chosen);
        form.File_Exe();
        EXPECT_EQ(platform.commands, Strings{c.command});
    }
    EXPECT_EQ(platform.sizes.back(), 20000);
}

TEST_F(SfxTest, AFailingCommandShowsErrOnce) {
    window.answerDialog("/out/DOCS.EXE");
    platform.answer(7);
    form.File_Exe();
    EXPECT_EQ(window.calls,
              (Strings{"show save", "pointer hourglass", "message err", "pointer default"}));
}

}  // namespace
}  // namespace mokuren::testing
