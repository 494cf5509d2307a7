// Select all, and copying a header line and the selected lines to the clipboard.
#include <string_view>

#include "app/form1.h"

namespace mokuren {

namespace {
// "ファイル名      オリジナル      圧縮後 圧縮率   日付     時間" in CP932: ASCII blanks only,
// unlike the window's header label, which has two ideographic blanks after "オリジナル".
constexpr std::string_view kCopyHeader =
    "\x83t\x83@\x83" "C\x83\x8B\x96\xBC      \x83I\x83\x8A\x83W\x83i\x83\x8B      \x88\xB3\x8Fk\x8C\xE3 "
    "\x88\xB3\x8Fk\x97\xA6   \x93\xFA\x95t     \x8E\x9E\x8A\xD4";
constexpr char kLineEnd = '\n';  // a single line feed, no carriage return
}  // namespace

void Form1::ALLSEL_Click() {
    // Selects; never deselects, so the totals line is selected too.
    const int count = window_.listCount();
    for (int i = 0; i < count; ++i) window_.setListSelected(i, true);
}

void Form1::copy_Click() {
    std::string text(kCopyHeader);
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
