// The icon from the PNGs built into the program, so that it shows before (and without) install.
#include "ui/qt/icon/app_icon.h"

#include <QString>

namespace mokuren::qt {

QIcon appIcon() {
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/mokuren/icons/hicolor/%1x%1/mokuren.png").arg(size),
                     QSize(size, size));
    return icon;
}

}  // namespace mokuren::qt
