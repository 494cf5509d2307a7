// The list's context menu: a right-button press pops up the hidden POPUP menu, its items enabled
// while the list has lines. The selection is left as it was.
#include "app/form1.h"

namespace mokuren {

namespace {
constexpr int kRightButton = 2;
}  // namespace

void Form1::List1_MouseDown(int button) {
    if (button != kRightButton) return;
    const bool hasLines = window_.listCount() > 0;
    for (MenuItem item : {MenuItem::FREE_P, MenuItem::DEL_P, MenuItem::READ_P})
        window_.setMenuEnabled(item, hasLines);
    window_.popupMenu(MenuItem::POPUP);
}

}  // namespace mokuren
