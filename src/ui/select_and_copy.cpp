// Select all, and copying a header line and the selected lines to the clipboard.
#include <string_view>

#include "app/form1.h"
#include "app/texts.h"

namespace mokuren {

namespace {
constexpr char kLineEnd = '\n';  // a single line feed, no carriage return
}  // namespace

void Form1::ALLSEL_Click() {
    // Selects; never deselects, so the totals line is selected too.
    const int count = window_.listCount();
    for (int i = 0; i < count; ++i) window_.setListSelected(i, true);
}

void Form1::copy_Click() {
    // The header has ASCII blanks only, unlike the window's label with its two ideographic blanks.
    std::string text(text::kCopyHeader);
    text += kLineEnd;
    const int count = window_.listCount();
    for (int i = 0; i < count; ++i) {
        if (!window_.listSelected(i)) continue;
        text += window_.listText(i);
        text += kLineEnd;
    }
    window_.setClipboardText(text);
}

}  // namespace mokuren
