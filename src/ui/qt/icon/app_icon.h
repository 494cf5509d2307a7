// The program's icon, shared by its three windows (the window, the text viewer and the help).
#pragma once

#include <QIcon>

namespace mokuren::qt {

// Every size the program ships (16 to 256 pixels), drawn from one design.
QIcon appIcon();

}  // namespace mokuren::qt
