// The File and Edit menus enable their items from the list's state each time they open.
#include "app/form1.h"

namespace mokuren {

void Form1::FILES_Click() {
    // OPEN and END stay enabled whatever the list holds.
    const bool hasLines = window_.listCount() > 0;
    for (MenuItem item :
         {MenuItem::FREE, MenuItem::ALLF, MenuItem::DEL, MenuItem::READ, MenuItem::MKE})
        window_.setMenuEnabled(item, hasLines);
}

void Form1::EDIT_Click() {
    const int count = window_.listCount();
    if (count == 0) {
        window_.setMenuEnabled(MenuItem::ALLSEL, false);
        window_.setMenuEnabled(MenuItem::copy, false);
        return;
    }
    window_.setMenuEnabled(MenuItem::ALLSEL, true);
    bool anySelected = false;
    for (int i = 0; i < count && !anySelected; ++i) anySelected = window_.listSelected(i);
    window_.setMenuEnabled(MenuItem::copy, anySelected);
}

}  // namespace mokuren
