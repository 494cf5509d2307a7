// The window behaviours without Qt: list sizing, the context menu, the menu enabling rules,
// select all and copy, and the list's standard keys.
#include <gtest/gtest.h>

#include "support/operation_fixture.h"

namespace mokuren::testing {
namespace {

using Strings = std::vector<std::string>;

class UiBehaviourTest : public OperationTest {};

TEST_F(UiBehaviourTest, ListSizingFollowsTheOuterSizeAboveTheLimits) {
    struct Case {
        int outerHeight;
        int outerWidth;
        Strings calls;  // empty: the list keeps its size
    };
    const Case cases[] = {
        {5000, 6400, {"height 4000", "width 6200"}},
        {1000, 200, {"height 0", "width 0"}},
        {700, 6400, {}},
        {5000, 120, {}},
        {800, 6400, {}},  // above the limit, but the height would be negative
        {5000, 150, {}},  // the same for the width
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.outerHeight) + " x " + std::to_string(c.outerWidth));
        window.calls.clear();
        window.height = 3444;
        window.width = 6108;
        window.outerHeightTwips = c.outerHeight;
        window.outerWidthTwips = c.outerWidth;
        form.Form_Resize();
        EXPECT_EQ(window.calls, c.calls);
        if (c.calls.empty()) {
            EXPECT_EQ(window.height, 3444);
            EXPECT_EQ(window.width, 6108);
        }
    }
}

TEST_F(UiBehaviourTest, ContextMenuOnTheRightButtonOnly) {
    for (int button : {1, 4}) {
        form.List1_MouseDown(button);
        EXPECT_TRUE(window.calls.empty()) << button;
    }

    form.List1_MouseDown(2);  // empty list: still pops up, items disabled
    EXPECT_EQ(window.calls,
              (Strings{"enable FREE_P 0", "enable DEL_P 0", "enable READ_P 0", "popup POPUP"}));

    list({"A.TXT", "B.TXT"});  // nothing selected: enabled all the same
    form.List1_MouseDown(2);
    EXPECT_EQ(window.calls,
              (Strings{"enable FREE_P 1", "enable DEL_P 1", "enable READ_P 1", "popup POPUP"}));

    // A chosen item runs inside the pop-up, on the selection as it was before the press.
    form.ArchivePath = "/a.lzh";
    select({1});
    window.onPopup = [this] { form.DEL_P_Click(); };
    form.List1_MouseDown(2);
    EXPECT_EQ(platform.commands, Strings{"d /a.lzh / B.TXT"});
}

TEST_F(UiBehaviourTest, FileMenuEnablesTheEntryCommandsWhileTheListHasLines) {
    form.FILES_Click();
    EXPECT_EQ(window.calls, (Strings{"enable FREE 0", "enable ALLF 0", "enable DEL 0",
                                     "enable READ 0", "enable MKE 0"}));
    list({});  // a totals line alone counts as lines
    form.FILES_Click();
    EXPECT_EQ(window.calls, (Strings{"enable FREE 1", "enable ALLF 1", "enable DEL 1",
                                     "enable READ 1", "enable MKE 1"}));
    EXPECT_TRUE(window.menuEnabled(MenuItem::OPEN));
    EXPECT_TRUE(window.menuEnabled(MenuItem::END));
    // The context items are separate items with their own flags.
    EXPECT_EQ(window.enabled.count(MenuItem::FREE_P), 0u);
}

TEST_F(UiBehaviourTest, EditMenuEnablesCopyOnlyWithASelection) {
    form.EDIT_Click();
    EXPECT_EQ(window.calls, (Strings{"enable ALLSEL 0", "enable copy 0"}));
    list({"A.TXT", "B.TXT"});
    form.EDIT_Click();
    EXPECT_EQ(window.calls, (Strings{"enable ALLSEL 1", "enable copy 0"}));
    select({2});  // only the last line
    window.calls.clear();
    form.EDIT_Click();
    EXPECT_EQ(window.calls, (Strings{"enable ALLSEL 1", "enable copy 1"}));
}

TEST_F(UiBehaviourTest, CopyPutsTheHeaderAndTheSelectedLinesEachEndingInALineFeed) {
    const std::string header =
        cp932("ファイル名      オリジナル      圧縮後 圧縮率   日付     時間");
    ASSERT_EQ(header.size(), 61u);
    list({"A.TXT", "B.TXT"}, {0, 2});
    form.copy_Click();
    EXPECT_EQ(window.clipboard, header + "\n" + window.lines[0] + "\n" + window.lines[2] + "\n");

    // Nothing selected: the header line alone.
    window.selected.assign(3, false);
    form.copy_Click();
    EXPECT_EQ(window.clipboard, header + "\n");
}

TEST_F(UiBehaviourTest, SelectAllThenCopyTakesEveryLineInOrder) {
    list({"A.TXT", "B.TXT", "C.TXT"}, {1});
    form.ALLSEL_Click();
    EXPECT_EQ(window.selectedIndices(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(window.callsStartingWith("select"),
              (Strings{"select 0 1", "select 1 1", "select 2 1", "select 3 1"}));
    form.copy_Click();
    std::string expected =
        cp932("ファイル名      オリジナル      圧縮後 圧縮率   日付     時間") + "\n";
    for (const auto& line : window.lines) expected += line + "\n";
    EXPECT_EQ(window.clipboard, expected);

    form.clearList();
    window.calls.clear();
    form.ALLSEL_Click();  // an empty list: nothing to do
    EXPECT_TRUE(window.calls.empty());
}

// Ctrl+A, Ctrl+C, Enter and the Menu key do what Select all, Copy, a double-click and a right
// press do, and nothing where their menu item would be disabled.
TEST_F(UiBehaviourTest, ListKeysRunTheirMenuItemsUnderTheSameRules) {
    using Key = Form1::ListKey;
    form.ArchivePath = "/arc/A.LZH";
    form.ReadmePath = "/tmp/readme.txt";
    form.ViewerPath = "/usr/bin/mousepad";

    // An empty list: Select all and Copy are disabled, so the keys do nothing.
    form.clearList();
    window.calls.clear();
    form.List1_KeyDown(Key::SelectAll);
    form.List1_KeyDown(Key::Copy);
    EXPECT_FALSE(window.clipboardSet);
    EXPECT_TRUE(window.callsStartingWith("select").empty());

    // Lines, none selected: Copy is still disabled; Ctrl+A selects every line, totals included.
    list({"A.TXT", "B.TXT"});
    form.List1_KeyDown(Key::Copy);
    EXPECT_FALSE(window.clipboardSet);
    form.List1_KeyDown(Key::SelectAll);
    EXPECT_EQ(window.selectedIndices(), (std::vector<int>{0, 1, 2}));
    form.List1_KeyDown(Key::Copy);
    ASSERT_TRUE(window.clipboardSet);
    EXPECT_EQ(window.clipboard, std::string(text::kCopyHeader) + "\n" + window.lines[0] + "\n" +
                                    window.lines[1] + "\n" + window.lines[2] + "\n");

    // Enter views the selected entries; the Menu key pops up the context menu.
    form.List1_KeyDown(Key::View);
    EXPECT_EQ(platform.started.size(), 2u);
    window.calls.clear();
    form.List1_KeyDown(Key::ContextMenu);
    EXPECT_EQ(window.callsStartingWith("popup"), Strings{"popup POPUP"});
}

}  // namespace
}  // namespace mokuren::testing
