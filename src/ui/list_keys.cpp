// The list's standard keys. Each does what its menu item or mouse action does, under the same
// enabling rule: a key never does what its menu would offer disabled. The Delete key stays
// unbound: deleting asks nothing, so it must not be one stray key away.
#include "app/form1.h"

namespace mokuren {

void Form1::List1_KeyDown(ListKey key) {
    switch (key) {
        case ListKey::SelectAll:
            EDIT_Click();
            if (window_.menuEnabled(MenuItem::ALLSEL)) ALLSEL_Click();
            return;
        case ListKey::Copy:
            EDIT_Click();
            if (window_.menuEnabled(MenuItem::copy)) copy_Click();
            return;
        case ListKey::View:
            List1_DblClick();
            return;
        case ListKey::ContextMenu:
            List1_MouseDown(2);  // the right button
            return;
    }
}

}  // namespace mokuren
