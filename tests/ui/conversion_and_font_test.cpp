// The CP932 boundary: display keeps columns for bytes that are no character; the way back
// refuses what CP932 cannot hold. And the window font's even pitch.
#include <QFontDatabase>

#include <gtest/gtest.h>

#include "ui/qt/cp932_text.h"
#include "ui/qt/window_font.h"

namespace mokuren::qt {
namespace {

TEST(Cp932Text, DisplayShowsEachBadByteAsOneColumn) {
    struct Case {
        std::string bytes;
        QString shown;
    };
    const Case cases[] = {
        {"README.TXT", QStringLiteral("README.TXT")},
        {"\x82\xCD\x82\xB6\x82\xDF\x82\xC9.txt", QStringLiteral("はじめに.txt")},
        {"\xB6\xC0\xB6\xC5", QStringLiteral("ｶﾀｶﾅ")},
        {"C:\\~", QStringLiteral("C:\\~")},                 // 0x5C and 0x7E stay ASCII
        {"\x87\x40\xED\x40", QStringLiteral("①纊")},        // NEC and IBM extensions
        {"\x82\xCD\x82\xB6\x82", QStringLiteral("はじ?")},  // a lead byte cut at the column's end
        {std::string("a\x80z\xFF", 4), QStringLiteral("a?z?")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        EXPECT_EQ(fromCp932(c.bytes), c.shown);
    }
}

TEST(Cp932Text, BackToCp932RefusesWhatItCannotHold) {
    EXPECT_EQ(toCp932(QStringLiteral("/tmp/はじめに.txt")),
              std::optional<std::string>("/tmp/\x82\xCD\x82\xB6\x82\xDF\x82\xC9.txt"));
    EXPECT_EQ(toCp932(QStringLiteral("ｶﾅ①")), std::optional<std::string>("\xB6\xC5\x87\x40"));
    for (const QString& s :
         {QStringLiteral("☃"), QStringLiteral("한글"), QStringLiteral("é"), QStringLiteral("😀")}) {
        SCOPED_TRACE(s.toStdString());
        EXPECT_EQ(toCp932(s), std::nullopt);
    }
    EXPECT_EQ(toCp932Marked(QStringLiteral("雪☃😀.lzh")), "\x90\xE1??.lzh");
}

TEST(WindowFont, NinePointWithEvenPixelsAndDoubleWidthPitch) {
    const QFont at96 = windowFont(96.0);
    EXPECT_EQ(at96.pixelSize(), 12);
    EXPECT_EQ(windowFont(120.0).pixelSize(), 16);  // 15 px rounded to even
    bool standIn = false;
    for (const QString& f : standInFamilies())
        standIn = standIn || QFontDatabase::families().contains(f);
    if (!standIn) GTEST_SKIP() << "no Japanese fixed-pitch font installed (fonts-ipafont-gothic)";
    EXPECT_TRUE(hasDoubleWidthPitch(at96)) << at96.family().toStdString();
    // The window's own family name resolves to the stand-in too.
    EXPECT_TRUE(hasDoubleWidthPitch(QFont(kWindowFontFamily, 9)));
}

}  // namespace
}  // namespace mokuren::qt
