// DeleteSelected against the fake window and platform: one "d" per selected entry, the folder
// argument from the shared dialog, and the lines that leave the list.
#include <gtest/gtest.h>

#include "support/operation_fixture.h"

namespace mokuren::testing {
namespace {

using Strings = std::vector<std::string>;

class DeleteTest : public OperationTest {
  protected:
    void SetUp() override {
        form.ArchivePath = "/arc/FOO.LZH";
        window.dialog.fileName = "/arc/FOO.LZH";  // as the Open dialog leaves it
    }
    Strings paths(int n) {
        Strings out;
        for (int i = 1; i <= n; ++i) out.push_back("dir/ENTRY" + std::to_string(i) + ".TXT");
        return out;
    }
    // The entry names that the remaining lines stand for, as the next command would use them.
    Strings remainingNames() {
        Strings out;
        for (int i = 0; i < window.listCount(); ++i) out.push_back(form.EntryName(i));
        return out;
    }
};

TEST_F(DeleteTest, SecondAndFifthOfTenEntries) {
    list(paths(10), {1, 4});
    form.DeleteSelected();
    EXPECT_EQ(platform.commands, (Strings{
                                     "d /arc/FOO.LZH /arc/ dir/ENTRY2.TXT",
                                     "d /arc/FOO.LZH /arc/ dir/ENTRY5.TXT",
                                 }));
    EXPECT_EQ(platform.sizes, (std::vector<std::int16_t>{20000, 20000}));
    EXPECT_EQ(window.calls,
              (Strings{"pointer hourglass", "remove 4", "remove 1", "pointer default"}));
    Strings expected = paths(10);
    expected.erase(expected.begin() + 4);
    expected.erase(expected.begin() + 1);
    expected.push_back("10 files");  // the totals line, unchanged
    EXPECT_EQ(remainingNames(), expected);
    EXPECT_EQ(form.Entries.size(), 9u);
    EXPECT_TRUE(window.selectedIndices().empty());
}

TEST_F(DeleteTest, SelectAllLeavesOnlyTheTotalsLineStillSelected) {
    list(paths(3));
    form.ALLSEL_Click();
    form.DeleteSelected();
    EXPECT_EQ(platform.commands, (Strings{
                                     "d /arc/FOO.LZH /arc/ dir/ENTRY1.TXT",
                                     "d /arc/FOO.LZH /arc/ dir/ENTRY2.TXT",
                                     "d /arc/FOO.LZH /arc/ dir/ENTRY3.TXT",
                                 }));
    EXPECT_EQ(remainingNames(), Strings{"3 files"});
    EXPECT_EQ(window.selectedIndices(), std::vector<int>{0});
}

TEST_F(DeleteTest, AFailedDeletionShowsErrGoesOnAndKeepsItsLineSelected) {
    list(paths(3), {0, 2});
    platform.answer(4);
    platform.answer(0);
    form.DeleteSelected();
    EXPECT_EQ(platform.commands.size(), 2u);
    EXPECT_EQ(window.calls,
              (Strings{"pointer hourglass", "message err", "remove 2", "pointer default"}));
    EXPECT_EQ(remainingNames(), (Strings{"dir/ENTRY1.TXT", "dir/ENTRY2.TXT", "3 files"}));
    EXPECT_EQ(window.selectedIndices(), std::vector<int>{0});
}

TEST_F(DeleteTest, NothingToDeleteOnlyShowsTheHourglass) {
    for (const std::vector<int>& selection : {std::vector<int>{}, std::vector<int>{3}}) {
        SCOPED_TRACE(selection.size());
        list(paths(3), selection);
        form.DeleteSelected();
        EXPECT_TRUE(platform.commands.empty());
        EXPECT_EQ(window.calls, (Strings{"pointer hourglass", "pointer default"}));
        EXPECT_EQ(window.lines.size(), 4u);
    }
    EXPECT_EQ(form.OutputSize, 20000);
}

TEST_F(DeleteTest, TheFolderArgumentIsWhatTheLastDialogLeft) {
    // No dialog since start-up: the dialog's file name is empty, the folder the root.
    window.dialog.fileName.clear();
    list(paths(2), {0});
    form.DeleteSelected();
    EXPECT_EQ(platform.commands, Strings{"d /arc/FOO.LZH / dir/ENTRY1.TXT"});

    // Right after an extraction into /out/.
    platform.commands.clear();
    select({0});
    window.answerDialog("/out/ENTRY2.TXT");
    form.ExtractSelected();
    form.DeleteSelected();
    EXPECT_EQ(platform.commands, (Strings{
                                     "x -c /arc/FOO.LZH /out/ dir/ENTRY2.TXT",
                                     "d /arc/FOO.LZH /out/ dir/ENTRY2.TXT",
                                 }));
}

// Lines whose entries share a path are addressed by position, and the positions of the entries
// behind a deleted one move up; lines with a path of their own keep the name.
TEST_F(DeleteTest, EntriesThatShareAPathAreDeletedByTheirOwnPosition) {
    struct Case {
        Strings paths;
        std::vector<int> selected;
        std::vector<std::int16_t> results;
        Strings arguments;  // the entry argument of each "d", in order
    };
    const Case cases[] = {
        {{"a.txt", "dup.txt", "b.txt", "dup.txt"}, {1}, {0}, {"-#2"}},
        {{"a.txt", "dup.txt", "b.txt", "dup.txt"}, {3}, {0}, {"-#4"}},
        // Once the first is gone, the second's path is its own again.
        {{"a.txt", "dup.txt", "b.txt", "dup.txt"}, {1, 3}, {0, 0}, {"-#2", "dup.txt"}},
        {{"dup.txt", "dup.txt", "dup.txt"}, {0, 2}, {0, 0}, {"-#1", "-#2"}},
        {{"dup.txt", "x.txt", "dup.txt", "y.txt"}, {0, 3}, {0, 0}, {"-#1", "y.txt"}},
        // A failed deletion moves nothing.
        {{"dup.txt", "x.txt", "dup.txt"}, {0, 2}, {4, 0}, {"-#1", "-#3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.selected));
        platform.commands.clear();
        for (const std::int16_t result : c.results) platform.answer(result);
        list(c.paths, c.selected);
        form.DeleteSelected();
        Strings expected;
        for (const auto& argument : c.arguments)
            expected.push_back("d /arc/FOO.LZH /arc/ " + argument);
        EXPECT_EQ(platform.commands, expected);
    }
}

}  // namespace
}  // namespace mokuren::testing
