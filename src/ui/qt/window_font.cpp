// Choosing the window font by measuring advances: QFontInfo::fixedPitch() says false for the
// usual Japanese gothic fonts, so it cannot be trusted here.
#include "ui/qt/window_font.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>

#include <algorithm>
#include <cmath>

namespace mokuren::qt {
namespace {

constexpr double kPointSize = 9.0;

QFont withFamily(const QString& family, int pixelSize) {
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    font.setStyleHint(QFont::TypeWriter);
    return font;
}

bool isInstalled(const QString& family) {
    return QFontDatabase::families().contains(family, Qt::CaseInsensitive);
}

}  // namespace

QStringList standInFamilies() {
    return {QStringLiteral("IPAGothic"), QStringLiteral("TakaoGothic"), QStringLiteral("VL Gothic"),
            QStringLiteral("Noto Sans Mono CJK JP")};
}

bool hasDoubleWidthPitch(const QFont& font) {
    const QFontMetrics m(font);
    const int half = m.horizontalAdvance(QStringLiteral("M"));
    if (half <= 0) return false;
    for (const QString& s :
         {QStringLiteral("i"), QStringLiteral("0"), QStringLiteral("ｱ"), QStringLiteral("ﾞ")}) {
        if (m.horizontalAdvance(s) != half) return false;
    }
    for (const QString& s : {QStringLiteral("あ"), QStringLiteral("漢"), QStringLiteral("ア"),
                             QStringLiteral("\u3000"), QStringLiteral("ー")}) {
        if (m.horizontalAdvance(s) != 2 * half) return false;
    }
    return true;
}

QFont windowFont(double logicalDpi) {
    // 9 point in pixels, kept even so that a half-width advance is a whole pixel.
    const double pixels = kPointSize * logicalDpi / 72.0;
    const int pixelSize = std::max(2, 2 * static_cast<int>(std::lround(pixels / 2.0)));

    if (isInstalled(kWindowFontFamily)) {
        QFont font = withFamily(kWindowFontFamily, pixelSize);
        if (hasDoubleWidthPitch(font)) return font;
    }
    for (const QString& family : standInFamilies()) {
        if (!isInstalled(family)) continue;
        QFont font = withFamily(family, pixelSize);
        if (QFontInfo(font).family().compare(family, Qt::CaseInsensitive) == 0 &&
            hasDoubleWidthPitch(font)) {
            // Let the window's own family name resolve to the stand-in as well.
            QFont::insertSubstitution(kWindowFontFamily, family);
            return font;
        }
    }
    // Nothing of even pitch is installed: the best the system offers for a fixed-pitch hint.
    QFont font = withFamily(kWindowFontFamily, pixelSize);
    font.setFamilies({kWindowFontFamily, QStringLiteral("monospace")});
    return font;
}

}  // namespace mokuren::qt
