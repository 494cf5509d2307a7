// Help, the version box and Exit.
#include <gtest/gtest.h>

#include "support/operation_fixture.h"

namespace mokuren::testing {
namespace {

// Calls the form's click handlers directly and checks what they leave in the recording window and
// platform: help calls, message boxes and the close. Help must leave no trace on the window, and
// Exit none among the platform's calls.
class HelpTest : public OperationTest {};

TEST_F(HelpTest, HelpCallsGoToTheHelpEngineWithTheWindowHandle) {
    form.BEGINH_Click();
    form.KEYW_Click();
    ASSERT_EQ(platform.helpCalls.size(), 2u);
    EXPECT_EQ(platform.helpCalls[0].window, window.windowHandle());
    EXPECT_EQ(platform.helpCalls[0].file, "MKR9708.hlp");
    EXPECT_EQ(platform.helpCalls[0].command, 1);
    EXPECT_EQ(platform.helpCalls[0].data, 99u);
    EXPECT_EQ(platform.helpCalls[1].window, window.windowHandle());
    EXPECT_EQ(platform.helpCalls[1].file, "MKR9708.hlp");
    EXPECT_EQ(platform.helpCalls[1].command, 0x0101);
    EXPECT_EQ(platform.helpCalls[1].data, 0u);
    // Opening help neither closes the window nor touches it in any other recorded way.
    EXPECT_TRUE(window.calls.empty());
}

TEST_F(HelpTest, VersionBoxTextByteForByte) {
    form.VARSION_Click();
    // An array without a closing zero, so sizeof gives the exact text length, 38 bytes. Each line
    // break is 10 before 13, and a swapped pair would fail.
    const char expected[] = {'M', 'o', 'k', 'u', 'r', 'e', 'n', ' ', 'V', 'e', 'r', '.', '9',
                             '7', '.', '0', '8', ' ', 10,  13,  'm', 'a', 'd', 'e', ' ', 'b',
                             'y', ' ', 'Q', 'o', 'r', 'v', 'a', 'l', 'l', 'e', 10,  13};
    ASSERT_EQ(window.messages.size(), 1u);
    EXPECT_EQ(window.messages[0], std::string(expected, sizeof expected));
}

TEST_F(HelpTest, ExitClosesTheWindowAndLeavesHelpAndViewersAlone) {
    form.END_Click();
    EXPECT_TRUE(window.closed);
    EXPECT_EQ(window.calls, std::vector<std::string>{"close"});
    EXPECT_TRUE(platform.calls.empty());
}

}  // namespace
}  // namespace mokuren::testing
