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

// The program on an archive of `names` (files of 1000, 2000, ... bytes) under the X display: the
// screenshot once the header and at least `lines` list lines show, with their text bands.
struct Screen {
    QImage shot;
    std::vector<Band> wide;  // the header, then the list lines, top to bottom
};

void photograph(const QStringList& names, std::size_t lines, const QString& shotPath,
                Screen& screen) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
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
    const QString archive = dir.filePath(QStringLiteral("NAMES.LZH"));
    program.start(QStringLiteral(MOKUREN_PROGRAM), {archive});
    ASSERT_TRUE(program.waitForStarted(10000));
    const QString title = QStringLiteral("Mokuren MK4 16bit Ver.97.08  ") + archive;

    // Poll the screen until the header and the lines are drawn.
    for (int attempt = 0; attempt < 200; ++attempt) {
        QThread::msleep(150);
        // The window itself by its title: without the window manager's frame and title bar.
        if (!run(QStringLiteral("/usr/bin/import"), {QStringLiteral("-window"), title, shotPath},
                 dir.path()))
            continue;
        screen.shot = QImage(shotPath).convertToFormat(QImage::Format_RGB32);
        screen.wide.clear();
        for (const Band& b : textBands(screen.shot)) {
            if (b.width() > 200) screen.wide.push_back(b);
        }
        if (screen.wide.size() >= lines + 1) break;
    }
    program.kill();
    program.waitForFinished(10000);
    ASSERT_GE(screen.wide.size(), lines + 1)
        << "the window was not drawn; last screenshot: " << shotPath.toStdString();
}

bool canPhotograph() {
    return !qEnvironmentVariableIsEmpty("DISPLAY") &&
           QFile::exists(QStringLiteral("/usr/bin/import"));
}

TEST(XvfbWindow, HeaderAndListLinesShare63HalfWidthColumns) {
    if (!canPhotograph()) GTEST_SKIP() << "no X display (run it under xvfb-run) or no ImageMagick";
    // Names of every width class: ASCII, half-width katakana, kana and kanji (one cut at 12 bytes).
    const QStringList names = {QStringLiteral("README.TXT"), QStringLiteral("はじめに.txt"),
                               QStringLiteral("ｶﾀｶﾅ.TXT"), QStringLiteral("日本語の説明書.txt")};
    const QString shotPath = QStringLiteral(MOKUREN_SCREENSHOT_DIR "/xvfb_window.png");
    Screen screen;
    ASSERT_NO_FATAL_FAILURE(photograph(names, 5, shotPath, screen));
    const QImage& shot = screen.shot;
    const std::vector<Band>& wide = screen.wide;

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

namespace {

// "______.txt" is the first line, the one with the focus frame, and "01_test.txt" the second: each
// underscore must be drawn as its own row of ink inside its line, with a blank row below it before
// the next line, not on the line's edge under the frame.
TEST(XvfbWindow, UnderscoresShowInsideTheirLines) {
    if (!canPhotograph()) GTEST_SKIP() << "no X display (run it under xvfb-run) or no ImageMagick";
    const QStringList names = {QStringLiteral("______.txt"), QStringLiteral("01_test.txt"),
                               QStringLiteral("README.TXT")};
    const QString shotPath = QStringLiteral(MOKUREN_SCREENSHOT_DIR "/xvfb_underscores.png");
    Screen screen;
    ASSERT_NO_FATAL_FAILURE(photograph(names, 4, shotPath, screen));
    const Band& header = screen.wide[0];
    const int advance = static_cast<int>(std::lround(header.width() / 63.0));
    ASSERT_GE(advance, 5);

    // The share of pixels in row `y` over the half-width columns [first, last] that stand out
    // from the row's background, taken in the blank columns 12 to 17 (before the size). An
    // underscore is a thin, light line, so "standing out" is a small margin; a frame or a
    // highlight across the whole row does not stand out from itself.
    const QImage& shot = screen.shot;
    const auto columnX = [&](int column) { return header.left + column * advance; };
    const auto background = [&](int y) {
        int brightest = 0;
        for (int x = columnX(12); x < columnX(18); ++x)
            brightest = std::max(brightest, qGray(shot.pixel(x, y)));
        return brightest;
    };
    const auto markShare = [&](int y, int first, int last) {
        int marked = 0;
        for (int x = columnX(first); x < columnX(last + 1); ++x)
            marked += qGray(shot.pixel(x, y)) < background(y) - 24 ? 1 : 0;
        return static_cast<double>(marked) / (columnX(last + 1) - columnX(first));
    };
    struct Line {
        const char* what;
        int first, last;  // the underscores' columns
    };
    const Line lines[] = {{"______.txt (current line)", 0, 5}, {"01_test.txt", 2, 2}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(lines[i].what);
        const Band& line = screen.wide[static_cast<std::size_t>(i) + 1];
        const Band& next = screen.wide[static_cast<std::size_t>(i) + 2];
        // The underscore is the lowest marked row between the line's letters and the next line's.
        int underscoreRow = -1;
        for (int y = line.top; y < next.top; ++y)
            if (markShare(y, lines[i].first, lines[i].last) >= 0.6) underscoreRow = y;
        ASSERT_GE(underscoreRow, 0)
            << "no underscore drawn; screenshot: " << shotPath.toStdString();
        // On the line's own background, not on the focus frame's row, and with blank rows
        // between it and the next line's letters.
        // (The current line's highlight is a faint gradient; its frame is much darker.)
        EXPECT_NEAR(background(underscoreRow), background((line.top + line.bottom) / 2), 8)
            << "the underscore is drawn on the frame";
        EXPECT_LT(underscoreRow + 2, next.top) << "the underscore touches the next line";
    }
    std::cout << "screenshot: " << shotPath.toStdString() << "\n";
}

// A file dragged from another program (a drag source of this test's own, offering file URLs as
// file managers do) and dropped on the list is added to the open archive under its own name.
TEST(XvfbWindow, AFileDroppedFromAnotherProgramIsAdded) {
    if (!canPhotograph() || !QFile::exists(QStringLiteral("/usr/bin/xdotool")))
        GTEST_SKIP() << "no X display (run it under xvfb-run), ImageMagick or xdotool";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("elsewhere")));
    for (const QString& name : {QStringLiteral("A.TXT"), QStringLiteral("elsewhere/dropped.txt")}) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("text\n");
    }
    ASSERT_TRUE(run(QStringLiteral(UNLHA_PATH),
                    {QStringLiteral("a"), QStringLiteral("A.LZH"), QStringLiteral("A.TXT")},
                    dir.path()));
    QProcess program;
    program.start(QStringLiteral(MOKUREN_PROGRAM), {dir.filePath(QStringLiteral("A.LZH"))});
    ASSERT_TRUE(program.waitForStarted(10000));
    const auto xdotool = [](const QStringList& args) {
        QProcess p;
        p.start(QStringLiteral("/usr/bin/xdotool"), args);
        p.waitForFinished(10000);
        return QString::fromUtf8(p.readAllStandardOutput()).section(u'\n', 0, 0);
    };
    const auto windowOf = [&](const QProcess& process) {
        QString window;
        for (int attempt = 0; attempt < 100 && window.isEmpty(); ++attempt) {
            QThread::msleep(100);
            window = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                              QStringLiteral("--pid"), QString::number(process.processId())});
        }
        return window;
    };
    const auto moveTo = [&](const QString& window, int x, int y) {
        xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window,
                 QString::number(x), QString::number(y)});
    };
    const QString mainWindow = windowOf(program);
    ASSERT_FALSE(mainWindow.isEmpty());
    // A hand's drag takes a while; a slow build (the sanitizers') may not have answered the
    // drag's positions by the time the button goes up, so a refused drop is tried again.
    bool accepted = false;
    for (int round = 0; round < 3 && !accepted; ++round) {
        QProcess source;
        source.start(QStringLiteral(DRAG_SOURCE),
                     {dir.filePath(QStringLiteral("elsewhere/dropped.txt"))});
        ASSERT_TRUE(source.waitForStarted(10000));
        const QString sourceWindow = windowOf(source);
        ASSERT_FALSE(sourceWindow.isEmpty());
        QThread::msleep(1000);
        moveTo(sourceWindow, 80, 60);
        xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
        // In steps: the drag starts in the source, then crosses to the list.
        for (int step = 1; step <= 10; ++step) {
            moveTo(sourceWindow, 80 + step * 4, 60);
            QThread::msleep(50);
        }
        for (int step = 1; step <= 10; ++step) {
            moveTo(mainWindow, 100 + step * 5, 120);
            QThread::msleep(150u * static_cast<unsigned>(round + 1));
        }
        QThread::msleep(1000u * static_cast<unsigned>(round + 1));
        xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
        if (!source.waitForFinished(10000)) source.kill();
        accepted = source.readAllStandardOutput().contains("accepted");
    }
    EXPECT_TRUE(accepted) << "the window did not accept the drop";
    bool added = false;
    QByteArray listed;
    for (int attempt = 0; attempt < 50 && !added; ++attempt) {
        QThread::msleep(100);
        QProcess list;
        list.start(QStringLiteral(UNLHA_PATH),
                   {QStringLiteral("l"), dir.filePath(QStringLiteral("A.LZH"))});
        list.waitForFinished(10000);
        listed = list.readAllStandardOutput();
        // Stored as "dropped.txt", not under the folders it came from.
        added = listed.contains(" dropped.txt\n") && !listed.contains("elsewhere");
    }
    program.kill();
    program.waitForFinished(10000);
    EXPECT_TRUE(added) << "dropped.txt is not in the archive under its own name:\n"
                       << listed.toStdString();
}

}  // namespace
