// The Help menu (the help file at its introduction or its keyword search, the version box) and
// Exit. None of them touches the archive or the list.
#include <string_view>

#include "app/form1.h"

namespace mokuren {

namespace {
constexpr std::uint32_t kIntroductionTopic = 99;
// Each line ends in line feed then carriage return, the order the original box used.
constexpr std::string_view kVersionText = "Mokuren Ver.97.08 \n\rmade by Qorvalle\n\r";
}  // namespace

void Form1::BEGINH_Click() {
    platform_.winHelp(window_.windowHandle(), kHelpFile, kHelpContext, kIntroductionTopic);
}

void Form1::KEYW_Click() {
    // Data 0: no keyword given, so the help engine opens its keyword search.
    platform_.winHelp(window_.windowHandle(), kHelpFile, kHelpPartialKey, 0);
}

void Form1::VARSION_Click() {
    window_.messageBox(kVersionText);
}

// Closing the only window ends the program; nothing is asked or saved, and viewers and help
// windows that were started stay open.
void Form1::END_Click() {
    window_.closeWindow();
}

}  // namespace mokuren
