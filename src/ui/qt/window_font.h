// The window's font: "ＭＳ ゴシック" 9 point, or a stand-in whose full-width characters are
// exactly twice as wide as its half-width ones, so that fixed columns line up.
#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

namespace mokuren::qt {

inline const QString kWindowFontFamily = QStringLiteral("ＭＳ ゴシック");

// Families tried, in order, where "ＭＳ ゴシック" is missing or not of even pitch.
QStringList standInFamilies();

// True when ASCII, half-width katakana, kana, kanji and U+3000 advance as 1:1:2:2:2 in `font`.
bool hasDoubleWidthPitch(const QFont& font);

// The window font at 9 point for `logicalDpi`, with an even pixel size.
QFont windowFont(double logicalDpi);

}  // namespace mokuren::qt
