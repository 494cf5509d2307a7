// DeleteSelected against the fake window and platform: one "d" per selected entry, the folder
// argument from the shared dialog, and the lines that leave the list.
#include <gtest/gtest.h>

#include <algorithm>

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

TEST_F(DeleteTest, SecondAndFifthOfTenEntriesInOneCommand) {
    list(paths(10), {1, 4});
    form.DeleteSelected();
    EXPECT_EQ(platform.commands, Strings{"d /arc/FOO.LZH /arc/ dir/ENTRY2.TXT dir/ENTRY5.TXT"});
    EXPECT_EQ(platform.sizes, std::vector<std::int16_t>{20000});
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
    EXPECT_EQ(platform.commands,
              Strings{"d /arc/FOO.LZH /arc/ dir/ENTRY1.TXT dir/ENTRY2.TXT dir/ENTRY3.TXT"});
    EXPECT_EQ(remainingNames(), Strings{"3 files"});
    EXPECT_EQ(window.selectedIndices(), std::vector<int>{0});
}

// "d" deletes all its entries or none. When one entry makes it fail, the others still go (the
// halves of the command are tried on their own), "err" shows once and only the failing entry's
// line stays, selected. A failure of the archive itself is not retried.
TEST_F(DeleteTest, AFailedDeletionShowsErrOnceAndKeepsOnlyTheFailingLines) {
    struct Case {
        int entries;
        std::vector<int> selected;
        std::vector<std::int16_t> results;
        Strings retries;             // the entries of each command after the first
        std::vector<int> remaining;  // the entry lines left, by their first index
    };
    const Case cases[] = {
        {3, {0, 2}, {4, 4, 0}, {"1", "3"}, {0, 1}},
        {4, {0, 1, 2, 3}, {4, 0, 4, 4, 0}, {"1 2", "3 4", "3", "4"}, {2}},
        {3, {0, 1, 2}, {11, 11, 11, 0, 11}, {"1", "2 3", "2", "3"}, {0, 2}},
        // The archive busy, or not writable: every part would fail alike.
        {3, {0, 2}, {13}, {}, {0, 1, 2}},
        {3, {0, 2}, {7}, {}, {0, 1, 2}},
        // One entry alone is not tried again.
        {3, {1}, {4}, {}, {0, 1, 2}},
    };
    const auto name = [](int i) { return "dir/ENTRY" + std::to_string(i) + ".TXT"; };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.selected));
        platform.commands.clear();
        for (const std::int16_t result : c.results) platform.answer(result);
        list(paths(c.entries), c.selected);
        form.DeleteSelected();
        ASSERT_EQ(platform.commands.size(), c.results.size());
        for (std::size_t k = 0; k < c.retries.size(); ++k) {
            std::string entries;
            for (const char digit : c.retries[k])
                entries += digit == ' ' ? std::string(" ") : name(digit - '0');
            EXPECT_EQ(platform.commands[k + 1], "d /arc/FOO.LZH /arc/ " + entries);
        }
        EXPECT_EQ(window.callsStartingWith("message"), Strings{"message err"});
        Strings expected;
        std::vector<int> expectedSelected;
        for (const int i : c.remaining) {
            if (std::find(c.selected.begin(), c.selected.end(), i) != c.selected.end())
                expectedSelected.push_back(static_cast<int>(expected.size()));
            expected.push_back(name(i + 1));
        }
        expected.push_back(std::to_string(c.entries) + " files");
        EXPECT_EQ(remainingNames(), expected);
        EXPECT_EQ(window.selectedIndices(), expectedSelected);
    }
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
        // One command: the positions are those before it.
        {{"a.txt", "dup.txt", "b.txt", "dup.txt"}, {1, 3}, {0}, {"-#2 -#4"}},
        {{"dup.txt", "dup.txt", "dup.txt"}, {0, 2}, {0}, {"-#1 -#3"}},
        {{"dup.txt", "x.txt", "dup.txt", "y.txt"}, {0, 3}, {0}, {"-#1 y.txt"}},
        // Tried apart: a failed part moves nothing; once the first is gone, the second's path is
        // its own again and its entry has moved up.
        {{"dup.txt", "x.txt", "dup.txt"}, {0, 2}, {4, 4, 0}, {"-#1 -#3", "-#1", "-#3"}},
        {{"dup.txt", "x.txt", "dup.txt"}, {0, 2}, {4, 0, 0}, {"-#1 -#3", "-#1", "dup.txt"}},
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
