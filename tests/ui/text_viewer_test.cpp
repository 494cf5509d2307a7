// The text viewer's encoding detection on old Japanese read-me texts, and its window.
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <iconv.h>

#include "ui/qt/viewer/text_decoding.h"
#include "ui/qt/viewer/viewer_window.h"

namespace mokuren::viewer {
namespace {

// Checks that Japanese text survives a round trip: a QString is turned into bytes of a named
// encoding with iconv, decoded again, and compared with the original text and the expected
// encoding. The decoding tests pass those bytes straight to decodeJapaneseText, while the window
// tests write a file and open it through ViewerWindow. Window behaviour is driven by simulated
// keys and read back from the title, the text cursor and visibility, so the window must be active
// before keys are sent.
std::string encode(const QString& text, const char* encoding) {
    const QByteArray utf8 = text.toUtf8();
    iconv_t cd = iconv_open(encoding, "UTF-8");
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
    // Leaves room for shift sequences as well as characters: in ISO-2022-JP one ASCII letter and
    // one kana, 4 bytes of UTF-8, can take 1 + 3 + 2 + 3 = 9 bytes.
    std::string out(static_cast<std::size_t>(utf8.size()) * 4 + 16, '\0');
    char* in = const_cast<char*>(utf8.constData());
    std::size_t inLeft = static_cast<std::size_t>(utf8.size());
    char* o = out.data();
    std::size_t oLeft = out.size();
    EXPECT_NE(iconv(cd, &in, &inLeft, &o, &oLeft), static_cast<std::size_t>(-1));
    // A null input makes iconv write the sequence that returns to the initial shift state; without
    // it ISO-2022-JP text ending in kanji would stay in double-byte mode.
    iconv(cd, nullptr, nullptr, &o, &oLeft);
    iconv_close(cd);
    out.resize(out.size() - oLeft);
    return out;
}

const QString kReadme = QStringLiteral(
    "このソフトウェアは、ＬＺＨ形式の書庫を扱うためのものです。\r\n"
    "使用は自由ですが、転載する場合はご連絡ください。\r\n"
    "1997年8月 ｶﾀｶﾅ混じり\r\n");
const QString kShort = QStringLiteral("日本語");  // shorter texts are where the encodings overlap

TEST(TextDecoding, DetectsEachEncodingOfJapaneseText) {
    struct Case {
        const char* encoding;
        QString text;
        Encoding expected;
    };
    // The ISO-2022-JP case has its own text because that encoding has no half-width katakana,
    // which kReadme contains. The last case holds only 7-bit bytes, so Ascii is expected although
    // it was encoded as UTF-8.
    const Case cases[] = {
        {"CP932", kReadme, Encoding::Cp932},
        {"EUC-JP", kReadme, Encoding::EucJp},
        {"ISO-2022-JP", QStringLiteral("これはＪＩＳのテキストです。\n"), Encoding::Iso2022Jp},
        {"UTF-8", kReadme, Encoding::Utf8},
        {"CP932", kShort, Encoding::Cp932},
        {"EUC-JP", kShort, Encoding::EucJp},
        {"CP932", QStringLiteral("ﾃｷｽﾄ ﾌｧｲﾙ です"), Encoding::Cp932},
        {"UTF-8", QStringLiteral("plain ASCII\n"), Encoding::Ascii},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.encoding) + ": " + c.text.toStdString());
        const DecodedText d = decodeJapaneseText(encode(c.text, c.encoding));
        EXPECT_EQ(d.encoding, c.expected);
        EXPECT_EQ(d.text, c.text);
        EXPECT_TRUE(d.exact);
    }
    // The byte order mark must not reach the text, where it would show as an extra leading U+FEFF.
    const std::string bom = "\xEF\xBB\xBF" + encode(kShort, "UTF-8");
    EXPECT_EQ(decodeJapaneseText(bom).text, kShort);
}

TEST(TextDecoding, DamagedBytesShowAsReplacementsAndTheRestStays) {
    // 0x85 is a CP932 lead byte and 0xFF cannot follow it. The decoder must pick up again right
    // after the pair, or the second half would be misread.
    std::string bytes = encode(QStringLiteral("前半"), "CP932") + "\x85\xFF" +
                        encode(QStringLiteral("後半"), "CP932");
    const DecodedText d = decodeJapaneseText(bytes);
    EXPECT_FALSE(d.exact);
    EXPECT_TRUE(d.text.startsWith(QStringLiteral("前半")));
    EXPECT_TRUE(d.text.endsWith(QStringLiteral("後半")));
    EXPECT_TRUE(d.text.contains(QChar::ReplacementCharacter));
}

TEST(ViewerWindow, ShowsTheFileAndNamesTheEncoding) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("読んでね.txt"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    const std::string bytes = encode(kReadme, "EUC-JP");
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
    // Closing flushes QFile's buffer, so the window reads the complete file.
    f.close();
    ViewerWindow w;
    ASSERT_TRUE(w.openFile(path));
    EXPECT_EQ(w.shownText(),
              QString(kReadme).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    EXPECT_TRUE(w.windowTitle().contains(QStringLiteral("読んでね.txt")));
    EXPECT_TRUE(w.windowTitle().contains(QStringLiteral("EUC-JP")));
    EXPECT_FALSE(w.openFile(dir.filePath(QStringLiteral("missing.txt"))));
}

// Ctrl+F opens the find bar, Enter finds the next match (round from the end), Shift+Enter the
// one before; Escape closes the bar first and the window after; Ctrl+W closes it too.
TEST(ViewerWindow, FindsWithCtrlFAndClosesWithEscapeOrCtrlW) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.txt"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Offsets used below: the first "apple" starts at 4; line one with its newline takes 10
    // characters and "two " four more, so the second starts at 14.
    f.write("one apple\ntwo apples\nthree\n");
    f.close();
    for (const QKeySequence& closeKey :
         {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        SCOPED_TRACE(closeKey.toString().toStdString());
        ViewerWindow w;
        ASSERT_TRUE(w.openFile(path));
        w.show();
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        QTest::keyClick(&w, Qt::Key_F, Qt::ControlModifier);
        ASSERT_TRUE(w.findBox().isVisible());
        EXPECT_TRUE(w.findBox().hasFocus());
        QTest::keyClicks(&w.findBox(), QStringLiteral("apple"));
        // The selection's start marks where a match begins; the cursor's own position may be at
        // its other end.
        const auto at = [&] { return w.textView().textCursor().selectionStart(); };
        QTest::keyClick(&w.findBox(), Qt::Key_Return);
        EXPECT_EQ(at(), 4);
        QTest::keyClick(&w.findBox(), Qt::Key_Return);
        EXPECT_EQ(at(), 14);
        QTest::keyClick(&w.findBox(), Qt::Key_Return);  // round to the first
        EXPECT_EQ(at(), 4);
        QTest::keyClick(&w.findBox(), Qt::Key_Return, Qt::ShiftModifier);
        EXPECT_EQ(at(), 14);
        w.findBox().setText(QStringLiteral("pear"));
        EXPECT_FALSE(w.findNext());
        EXPECT_EQ(at(), 14);  // the cursor stays where it was

        if (closeKey == QKeySequence(Qt::Key_Escape)) {
            QTest::keyClick(&w.findBox(), Qt::Key_Escape);
            EXPECT_FALSE(w.findBox().isVisible());
            EXPECT_TRUE(w.isVisible());
            QTest::keyClick(&w.textView(), Qt::Key_Escape);
        } else {
            // Sent while the find bar is still open: unlike Escape, one press must close the
            // window.
            QTest::keyClick(&w.findBox(), Qt::Key_W, Qt::ControlModifier);
        }
        EXPECT_FALSE(w.isVisible());
    }
}

}  // namespace
}  // namespace mokuren::viewer
