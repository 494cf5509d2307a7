// The real program under Xvfb on a generated archive with Japanese names: a screenshot of the
// screen must show the header label and every list line drawn in 63 equal half-width columns,
// so that the columns line up whatever mix of ASCII, half-width and full-width names a line has.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// A row of text in the screenshot: the pixel rows it spans and its leftmost and rightmost ink.
struct Band {
    int top = 0, bottom = 0, left = 0, right = 0;
    int width() const { return right - left + 1; }
};

bool isInk(QRgb c) {
    return qGray(c) < 96;
}

// The bright window area (the list and the header over the screen's dark root), then the text
// bands inside it, top to bottom.
std::vector<Band> textBands(const QImage& shot) {
    int x0 = shot.width(), y0 = shot.height(), x1 = -1, y1 = -1;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            if (qGray(shot.pixel(x, y)) > 200) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
        }
    }
    std::vector<Band> bands;
    if (x1 < 0) return bands;
    bool inBand = false;
    Band b;
    for (int y = y0; y <= y1 + 1; ++y) {
        int left = -1, right = -1;
        if (y <= y1) {
            for (int x = x0; x <= x1; ++x) {
                if (isInk(shot.pixel(x, y))) {
                    if (left < 0) left = x;
                    right = x;
                }
            }
        }
        if (left >= 0) {
            if (!inBand) b = Band{y, y, left, right};
            b.bottom = y;
            b.left = std::min(b.left, left);
            b.right = std::max(b.right, right);
            inBand = true;
        } else if (inBand) {
            bands.push_back(b);
            inBand = false;
        }
    }
    return bands;
}

// The columns of a band region that hold ink anywhere in the band.
std::vector<bool> inkProfile(const QImage& shot, const Band& b, int fromX, int toX) {
    std::vector<bool> profile;
    for (int x = fromX; x <= toX; ++x) {
        bool ink = false;
        for (int y = b.top; y <= b.bottom && !ink; ++y) ink = isInk(shot.pixel(x, y));
        profile.push_back(ink);
    }
    return profile;
}

bool run(const QString& program, const QStringList& args, const QString& cwd) {
    QProcess p;
    p.setWorkingDirectory(cwd);
    p.start(program, args);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

TEST(XvfbWindow, HeaderAndListLinesShare63HalfWidthColumns) {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "no X display (run it under xvfb-run)";
    if (!QFile::exists(QStringLiteral("/usr/bin/import")))
        GTEST_SKIP() << "ImageMagick's import is missing";

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Names of every width class: ASCII, half-width katakana, kana and kanji (one cut at 12 bytes).
    const QStringList names = {QStringLiteral("README.TXT"), QStringLiteral("はじめに.txt"),
                               QStringLiteral("ｶﾀｶﾅ.TXT"), QStringLiteral("日本語の説明書.txt")};
    const QDateTime stamp(QDate(1997, 8, 1), QTime(12, 34, 56));
    for (qsizetype i = 0; i < names.size(); ++i) {
        QFile f(dir.filePath(names[i]));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(static_cast<qsizetype>(1000 * (i + 1)), 'x'));
        f.close();
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(stamp, QFileDevice::FileModificationTime));
    }
    ASSERT_TRUE(run(QStringLiteral(UNLHA_PATH),
                    QStringList{QStringLiteral("a"), QStringLiteral("NAMES.LZH")} + names,
                    dir.path()));

    QProcess program;
    program.setWorkingDirectory(dir.path());
    program.start(QStringLiteral(MOKUREN_PROGRAM), {dir.filePath(QStringLiteral("NAMES.LZH"))});
    ASSERT_TRUE(program.waitForStarted(10000));

    // Poll the screen until the header and the five lines (four entries, the totals) are drawn.
    const QString shotPath = QStringLiteral(MOKUREN_SCREENSHOT);
    QImage shot;
    std::vector<Band> bands;
    std::vector<Band> wide;
    for (int attempt = 0; attempt < 200; ++attempt) {
        QThread::msleep(150);
        if (!run(QStringLiteral("/usr/bin/import"),
                 {QStringLiteral("-window"), QStringLiteral("root"), shotPath}, dir.path()))
            continue;
        shot = QImage(shotPath).convertToFormat(QImage::Format_RGB32);
        bands = textBands(shot);
        wide.clear();
        for (const Band& b : bands) {
            if (b.width() > 200) wide.push_back(b);
        }
        if (wide.size() >= 6) break;
    }
    program.kill();
    program.waitForFinished(10000);

    ASSERT_GE(wide.size(), 6u) << "the window was not drawn; last screenshot: "
                               << shotPath.toStdString();
    const Band& header = wide[0];
    // 63 columns of a whole number of pixels each.
    const int advance = static_cast<int>(std::lround(header.width() / 63.0));
    ASSERT_GE(advance, 5);
    EXPECT_LE(header.width(), 63 * advance);
    EXPECT_GE(header.width(), 62 * advance);
    for (std::size_t i = 1; i < wide.size(); ++i) {
        SCOPED_TRACE("list line " + std::to_string(i));
        // Every line ends in the 63rd column, as the header does.
        EXPECT_NEAR(wide[i].right, header.right, 1);
        // Entry lines start in the first column with the header (the totals line is indented).
        if (i < 5) {
            EXPECT_NEAR(wide[i].left, header.left, advance);
        }
    }
    // The entry lines share their date and time columns (56-63 and 47-54): with equal advances
    // those are drawn on exactly the same pixels, whatever the name before them.
    const int from = header.right + 1 - 17 * advance;
    const auto reference = inkProfile(shot, wide[1], from, header.right);
    for (std::size_t i = 2; i < 5; ++i) {
        SCOPED_TRACE("entry line " + std::to_string(i));
        EXPECT_EQ(inkProfile(shot, wide[i], from, header.right), reference);
    }
    std::cout << "screenshot: " << shotPath.toStdString() << " (advance " << advance << " px)\n";
}

}  // namespace
