// Drag and drop with real X events: the program under Xvfb and openbox beside dnd_peer, a drag
// source and drop target of the test's own, the mouse driven by xdotool (press, moves, release).
// Files dragged from the peer onto the list go into the archive under their names; lines dragged
// from the list into the peer arrive as files with the entries' bytes; the drag's folder is gone
// once the program has ended.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

namespace {

// Runs a program to its end: its stdout, or nullopt when it failed.
std::optional<QString> output(const QString& program, const QStringList& args,
                              const QString& cwd = QString()) {
    QProcess p;
    if (!cwd.isEmpty()) p.setWorkingDirectory(cwd);
    p.start(program, args);
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(p.readAllStandardOutput());
}

std::optional<QString> xdotool(const QStringList& args) {
    return output(QStringLiteral("xdotool"), args);
}

// Polls `done` every 100 ms for up to `seconds`.
bool waitFor(const std::function<bool()>& done, int seconds = 20) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < seconds * 1000) {
        if (done()) return true;
        QThread::msleep(100);
    }
    return done();
}

// The id of the window named exactly `title`, once it is mapped.
QString windowNamed(const QString& title) {
    QString id;
    waitFor([&] {
        const auto found = xdotool(
            {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
             QStringLiteral("^") + QRegularExpression::escape(title) + QStringLiteral("$")});
        if (!found || found->trimmed().isEmpty()) return false;
        id = found->trimmed().split(u'\n').first();
        return true;
    });
    return id;
}

// The screen position of the point (x, y) of window `id`.
QPoint screenPoint(const QString& id, int x, int y) {
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("--window"), id,
             QString::number(x), QString::number(y)});
    const auto where = xdotool({QStringLiteral("getmouselocation"), QStringLiteral("--shell")});
    QPoint p;
    for (const QString& line : where.value_or(QString()).split(u'\n')) {
        if (line.startsWith(QStringLiteral("X="))) p.setX(line.mid(2).toInt());
        if (line.startsWith(QStringLiteral("Y="))) p.setY(line.mid(2).toInt());
    }
    return p;
}

// A drag as a hand makes it: press at `from`, a few moves, a pause over the target, release.
void dragMouse(QPoint from, QPoint to) {
    const auto move = [](QPoint p) {
        xdotool({QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())});
        QThread::msleep(60);
    };
    move(from);
    xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
    QThread::msleep(100);
    constexpr int kSteps = 12;
    for (int i = 1; i <= kSteps; ++i) move(from + (to - from) * i / kSteps);
    move(to + QPoint(2, 2));
    move(to);
    QThread::msleep(200);
    xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The middle row of the selected (highlighted) line in a photo of the window, or -1.
int selectedRow(const QString& windowId, const QString& shotPath) {
    if (!output(QStringLiteral("/usr/bin/import"), {QStringLiteral("-window"), windowId, shotPath}))
        return -1;
    const QImage shot = QImage(shotPath).convertToFormat(QImage::Format_RGB32);
    int first = -1, last = -1;
    for (int y = 0; y < shot.height(); ++y) {
        const QColor c(shot.pixel(std::min(40, shot.width() - 1), y));
        if (c.blue() > c.red() + 60 && c.saturation() > 80) {
            if (first < 0) first = y;
            last = y;
        }
    }
    return first < 0 ? -1 : (first + last) / 2;
}

TEST(XvfbDragAndDrop, FilesDropInAndLinesDragOut) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") ||
        !output(QStringLiteral("xdotool"), {QStringLiteral("version")}))
        GTEST_SKIP() << "no X display (run it under xvfb-run) or no xdotool";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path();
    writeFile(root + "/src/README.TXT", "read me\n");
    writeFile(root + "/src/docs/guide.txt", "a guide\n");
    writeFile(root + "/desk/new.txt", "dropped\n");
    writeFile(root + "/desk/pics/cat.jpg", QByteArray(3000, 'c'));
    ASSERT_TRUE(QDir().mkpath(root + "/out"));
    ASSERT_TRUE(QDir().mkpath(root + "/tmp"));
    const QString archive = root + "/A.LZH";
    ASSERT_TRUE(
        output(QStringLiteral(UNLHA_PATH),
               {QStringLiteral("a"), archive, QStringLiteral("README.TXT"), QStringLiteral("docs")},
               root + "/src"));

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMP"), root + "/tmp");
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(root);
    program.start(QStringLiteral(MOKUREN_PROGRAM), {archive});
    QProcess peer;
    peer.start(QStringLiteral(DND_PEER_PROGRAM), {QStringLiteral("--into"), root + "/out",
                                                  root + "/desk/new.txt", root + "/desk/pics"});
    ASSERT_TRUE(program.waitForStarted(10000));
    ASSERT_TRUE(peer.waitForStarted(10000));
    const auto stop = qScopeGuard([&] {
        program.kill();
        peer.kill();
        program.waitForFinished(5000);
        peer.waitForFinished(5000);
    });
    const QString window = windowNamed(QStringLiteral("Mokuren MK4 16bit Ver.97.08  ") + archive);
    const QString target = windowNamed(QStringLiteral("dnd-peer"));
    ASSERT_FALSE(window.isEmpty());
    ASSERT_FALSE(target.isEmpty());

    // Into the list: the peer's upper half drags its files.
    const QPoint list = screenPoint(window, 200, 200);
    dragMouse(screenPoint(target, 150, 60), list);
    const auto listing = [&] {
        return output(QStringLiteral(UNLHA_PATH), {QStringLiteral("l"), archive})
            .value_or(QString());
    };
    EXPECT_TRUE(waitFor([&] { return listing().contains(QStringLiteral("pics/cat.jpg")); }))
        << listing().toStdString();
    const QString listed = listing();
    EXPECT_TRUE(listed.contains(QStringLiteral(" new.txt\n"))) << listed.toStdString();
    EXPECT_FALSE(listed.contains(QStringLiteral("desk/"))) << listed.toStdString();

    // Out of the list: README.TXT and docs/guide.txt (Home, then Shift+Down twice) into the
    // peer's lower half, which copies what it is given.
    QThread::msleep(500);  // the listing after the add
    xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
    xdotool({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("80"),
             QStringLiteral("Home"), QStringLiteral("shift+Down"), QStringLiteral("shift+Down")});
    int row = -1;
    ASSERT_TRUE(waitFor([&] { return (row = selectedRow(window, root + "/shot.png")) >= 0; }, 5))
        << "no line is selected";
    dragMouse(screenPoint(window, 40, row), screenPoint(target, 150, 240));
    const QString copied = root + "/out/docs/guide.txt";
    EXPECT_TRUE(waitFor([&] { return QFile::exists(copied); }));
    EXPECT_EQ(readAll(root + "/out/README.TXT"), "read me\n");
    EXPECT_EQ(readAll(copied), "a guide\n");
    const QStringList kept = QDir(root + "/tmp").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_TRUE(kept[0].startsWith(QStringLiteral("mokuren-drag-")));

    // Ending the program takes the drag's folder with it.
    xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
    xdotool({QStringLiteral("key"), QStringLiteral("alt+F4")});
    EXPECT_TRUE(program.waitForFinished(10000));
    EXPECT_TRUE(QDir(root + "/tmp").isEmpty());
}

}  // namespace
