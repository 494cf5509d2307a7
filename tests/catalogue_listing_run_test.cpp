// The listing run and the OPEN command against the fake window and platform.
#include <gtest/gtest.h>

#include "app/form1.h"
#include "support/fake_platform.h"
#include "support/fake_window.h"

namespace mokuren {
namespace {

using testing::FakePlatform;
using testing::FakeWindow;

// Stands both before and after the entry lines in listText, so the totals line is what follows the
// second one.
const std::string kSeparator = "------------ -------- -------- ------ -------- --------\n";

// Pads the name to 12 characters and the size to 8, then adds tab-separated fields with the plain
// sizes and the full path. Names must not exceed 12 characters nor sizes 8 digits: the subtraction
// is unsigned, so a longer one would wrap to a huge count and the string constructor would throw.
// The path has a "dir/" that the name column lacks, so a test can tell the displayed name from
// EntryName.
std::string entryLine(const std::string& name, int size) {
    std::string field = name + std::string(12 - name.size(), ' ');
    std::string digits = std::to_string(size);
    digits = std::string(8 - digits.size(), ' ') + digits;
    return "  " + field + "  " + digits + "  " + digits + " 100.0% 97-08-01 12:34:56\t" +
           std::to_string(size) + "\t" + std::to_string(size) + "\tdir/" + name + "\n";
}

// The totals line has fixed figures, "2 files" and 20, whatever names holds, and its last field,
// the path, is empty. It still takes a line in the window, so three names give four lines.
std::string listText(const std::vector<std::string>& names) {
    std::string text = "Listing of archive\n" + kSeparator;
    for (const auto& name : names) text += entryLine(name, 10);
    return text + kSeparator +
           "     2 files      20        20 100.0% 97-08-01 12:34:56\t20\t20\t\n";
}

// form is declared last because members are initialised in declaration order and it is built from
// the two fakes.
struct ListingRun : ::testing::Test {
    FakeWindow window;
    FakePlatform platform;
    Form1 form{window, platform};
};

TEST_F(ListingRun, StepsInOrder) {
    form.ArchivePath = "/home/user/ARC/DATA.LZH";
    const std::string text = listText({"A.TXT", "B.TXT"});
    platform.answer(0, text);
    form.ListArchive();
    EXPECT_EQ(platform.commands, (std::vector<std::string>{"l /home/user/ARC/DATA.LZH"}));
    // Title, clear, hourglass and clipboard, three appends (two entries and the totals line) and
    // the default pointer make eight. It is an ASSERT because the checks below index up to 7.
    ASSERT_EQ(window.calls.size(), 8u);
    EXPECT_EQ(window.calls[0], "title Mokuren MK4 16bit Ver.97.08  /home/user/ARC/DATA.LZH");
    EXPECT_EQ(window.calls[1], "clear");
    EXPECT_EQ(window.calls[2], "pointer hourglass");
    EXPECT_EQ(window.calls[3], "clipboard " + text);
    EXPECT_EQ(window.calls[4].substr(0, 12), "append A.TXT");
    EXPECT_EQ(window.calls[7], "pointer default");
    EXPECT_EQ(form.OutputSize, 20000);
    EXPECT_EQ(form.OutputBuffer.text(), text);
    EXPECT_EQ(form.EntryName(0), "dir/A.TXT");
    EXPECT_TRUE(window.messages.empty());
}

TEST_F(ListingRun, ASecondArchiveReplacesTheFirst) {
    form.ArchivePath = "/a/ONE.LZH";
    platform.answer(0, listText({"A.TXT", "B.TXT", "C.TXT"}));
    form.ListArchive();
    // Selects a line of the first listing, to show below that the selection does not carry over to
    // the new lines.
    window.selected[0] = true;
    form.ArchivePath = "/a/TWO.LZH";
    platform.answer(0, listText({"D.TXT"}));
    form.ListArchive();
    ASSERT_EQ(window.lines.size(), 2u);
    EXPECT_EQ(window.lines[0].substr(0, 5), "D.TXT");
    EXPECT_TRUE(window.selectedIndices().empty());
    EXPECT_EQ(form.Entries.size(), 2u);
    EXPECT_EQ(form.EntryName(0), "dir/D.TXT");
    EXPECT_EQ(window.windowTitle, "Mokuren MK4 16bit Ver.97.08  /a/TWO.LZH");
}

TEST_F(ListingRun, AFailedListingIsReportedAfterTheListIsFilled) {
    // A known old value shows that the clipboard receives the output even when the command fails.
    window.clipboard = "old";
    form.ArchivePath = "/a/NOT_AN_ARCHIVE.LZH";
    platform.answer(3, "/a/NOT_AN_ARCHIVE.LZH: not an LHA archive\n");
    form.ListArchive();
    EXPECT_EQ(window.clipboard, "/a/NOT_AN_ARCHIVE.LZH: not an LHA archive\n");
    EXPECT_EQ(window.lines.size(), 1u);  // whatever the text gives: here only a totals line
    EXPECT_EQ(window.calls.back(), "message err");
    EXPECT_EQ(window.calls[window.calls.size() - 2], "pointer default");
}

TEST_F(ListingRun, AListTextLongerThanTheBufferIsListedWhole) {
    std::vector<std::string> names;
    for (int i = 0; i < 1500; ++i) names.push_back("F" + std::to_string(i) + ".TXT");
    const std::string text = listText(names);
    // Each entry line has at least 77 bytes, so 1500 of them exceed 115000 bytes and cannot fit a
    // buffer of 20000.
    ASSERT_GT(text.size(), 20000u * 4);
    form.ArchivePath = "/a/BIG.LZH";
    platform.answer(0, text);
    form.ListArchive();
    EXPECT_EQ(platform.sizes, (std::vector<std::int16_t>{-1}));  // the whole-text call
    ASSERT_EQ(window.lines.size(), 1501u);
    EXPECT_EQ(window.lines[1499].substr(0, 10), "F1499.TXT ");
    EXPECT_EQ(window.clipboard, text);
    EXPECT_EQ(form.OutputBuffer.text().size(), 19999u);  // the buffer keeps its fixed size
}

TEST_F(ListingRun, ArchivePathWithASpaceIsQuoted) {
    // The dash is not at the start of the path, so it is the space that calls for the quotes.
    form.ArchivePath = "/home/user/My Files/-DATA.LZH";
    form.ListArchive();
    EXPECT_EQ(platform.commands, (std::vector<std::string>{"l \"/home/user/My Files/-DATA.LZH\""}));
}

struct OpenCommand : ::testing::Test {
    FakeWindow window;
    FakePlatform platform;
    Form1 form{window, platform};
};

TEST_F(OpenCommand, OkListsTheChosenArchiveWithTheDialogAsSet) {
    window.dialog.initDir = "/home/user/out/";  // left by an extraction: not reset
    window.dialog.defaultExt = "LZH";
    window.answerDialog("/home/user/a.lzh");
    form.OPEN_Click();
    ASSERT_EQ(window.dialogShows.size(), 1u);
    const auto& shown = window.dialogShows[0];
    EXPECT_EQ(shown.kind, "open");
    EXPECT_EQ(shown.properties.filter, text::kOpenFilter);
    EXPECT_EQ(shown.properties.fileName, "*.LZH");
    EXPECT_EQ(shown.properties.dialogTitle, text::kOpenTitle);
    EXPECT_EQ(shown.properties.filterIndex, 1);
    EXPECT_EQ(shown.properties.flags, 6);
    EXPECT_TRUE(shown.properties.cancelError);
    EXPECT_EQ(shown.properties.initDir, "/home/user/out/");
    EXPECT_EQ(shown.properties.defaultExt, "LZH");
    EXPECT_EQ(form.ArchivePath, "/home/user/a.lzh");
    EXPECT_EQ(platform.commands, (std::vector<std::string>{"l /home/user/a.lzh"}));
}

TEST_F(OpenCommand, CancelEmptiesArchivePathAndKeepsTheList) {
    form.ArchivePath = "/a/OLD.LZH";
    platform.answer(0, listText({"A.TXT"}));
    form.ListArchive();
    window.cancelDialog();
    form.OPEN_Click();
    EXPECT_EQ(form.ArchivePath, "");
    EXPECT_EQ(window.lines.size(), 2u);
    // The one command is the listing made before the dialog, so cancelling ran nothing.
    EXPECT_EQ(platform.commands.size(), 1u);
    EXPECT_EQ(window.windowTitle, "Mokuren MK4 16bit Ver.97.08  /a/OLD.LZH");
}

TEST_F(OpenCommand, CancelWithNothingListedDoesNothing) {
    window.cancelDialog();
    form.OPEN_Click();
    EXPECT_TRUE(platform.commands.empty());
    EXPECT_EQ(window.calls, (std::vector<std::string>{"show open"}));
}

TEST_F(OpenCommand, AnotherDialogErrorKeepsAndRelistsTheArchive) {
    form.ArchivePath = "/a/OLD.LZH";
    window.failDialog(32751);
    form.OPEN_Click();
    EXPECT_EQ(form.ArchivePath, "/a/OLD.LZH");
    EXPECT_EQ(platform.commands, (std::vector<std::string>{"l /a/OLD.LZH"}));

    // Fresh fakes keep the command of the first half out of the count. ArchivePath is empty here,
    // so the same error finds nothing to list again.
    FakeWindow w;
    FakePlatform p;
    Form1 f(w, p);
    w.failDialog(32751);
    f.OPEN_Click();
    EXPECT_TRUE(p.commands.empty());
}

}  // namespace
}  // namespace mokuren
