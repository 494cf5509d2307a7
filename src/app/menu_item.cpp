// The names of the menu items, as the menu tree writes them.
#include "app/window_port.h"

namespace mokuren {

// Maps each menu item to its enumerator's exact spelling through a switch that touches no state,
// and returns a view of a string literal, so the result stays valid for the whole run and nobody
// has to free it.
std::string_view menuItemName(MenuItem item) noexcept {
    switch (item) {
        case MenuItem::FILES:
            return "FILES";
        case MenuItem::OPEN:
            return "OPEN";
        case MenuItem::FREE:
            return "FREE";
        case MenuItem::ALLF:
            return "ALLF";
        case MenuItem::DEL:
            return "DEL";
        case MenuItem::READ:
            return "READ";
        case MenuItem::MKE:
            return "MKE";
        case MenuItem::NON:
            return "NON";
        case MenuItem::END:
            return "END";
        case MenuItem::EDIT:
            return "EDIT";
        case MenuItem::ALLSEL:
            return "ALLSEL";
        // Lower case like its enumerator, so a case-sensitive comparison with "COPY" fails.
        case MenuItem::copy:
            return "copy";
        case MenuItem::HELP:
            return "HELP";
        case MenuItem::BEGINH:
            return "BEGINH";
        case MenuItem::KEYW:
            return "KEYW";
        case MenuItem::VARSION:
            return "VARSION";
        case MenuItem::POPUP:
            return "POPUP";
        case MenuItem::FREE_P:
            return "FREE_P";
        case MenuItem::DEL_P:
            return "DEL_P";
        case MenuItem::READ_P:
            return "READ_P";
    }
    // Reached only by a value outside the enumerators, which run from 0 to 19:
    // static_cast<MenuItem>(20) matches no case and gives "?".
    return "?";
}

}  // namespace mokuren
