// The progress panel of long operations: shown after the delay with the whole operation's
// figures, Cancel by button or Escape, no other input meanwhile, and closing the window.
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

#include "ui/qt/progress_panel.h"
#include "window_fixture.h"

namespace mokuren::testing {
namespace {

using qt::fromCp932;

class ProgressTest : public WindowTest {
  protected:
    // An update after the window's repaint interval, so that it is not skipped.
    bool update(std::uint64_t entriesDone, std::uint64_t bytesDone, const char* name = "a/b.txt") {
        QThread::msleep(60);
        return window.updateOperation({entriesDone, 600, bytesDone, 2'640'000, name});
    }
};

TEST_F(ProgressTest, PanelShowsTheWholeOperationAfterTheDelay) {
    window.setProgressDelay(400);
    window.beginOperation(600, 2'640'000, true);
    EXPECT_TRUE(update(1, 1320));
    EXPECT_FALSE(window.progressVisible());  // not yet: short work shows nothing
    QThread::msleep(400);
    EXPECT_TRUE(update(2, 5280, "dir/\x82\xb1\x82\xf1.txt"));  // "dir/こん.txt" in CP932
    ASSERT_TRUE(window.progressVisible());
    EXPECT_EQ(window.progressPanel().text(),
              QStringLiteral("処理中: 2 / 600 件\n5,280 / 2,640,000 バイト"));
    EXPECT_EQ(window.progressPanel().nameText(), QStringLiteral("dir/こん.txt"));
    EXPECT_TRUE(window.progressPanel().cancelButton().isEnabled());
    window.endOperation();
    EXPECT_FALSE(window.progressVisible());
}

TEST_F(ProgressTest, CancelByButtonOrEscapeAndNoOtherInput) {
    fill({QStringLiteral("A.TXT"), QStringLiteral("B.TXT")}, {0});
    window.setProgressDelay(0);
    for (const bool byButton : {true, false}) {
        SCOPED_TRACE(byButton ? "button" : "Escape");
        window.beginOperation(600, 2'640'000, true);
        EXPECT_TRUE(update(1, 100));
        ASSERT_TRUE(window.progressVisible());
        // A click on the list and a key for it reach nothing while the work runs.
        QTest::mouseClick(list().viewport(), Qt::LeftButton, {}, rowCentre(1));
        QTest::keyClick(&list(), Qt::Key_Down);
        EXPECT_TRUE(window.listSelected(0));
        EXPECT_FALSE(window.listSelected(1));
        EXPECT_TRUE(update(2, 200));
        if (byButton) {
            QTest::mouseClick(&window.progressPanel().cancelButton(), Qt::LeftButton);
        } else {
            QTest::keyClick(&list(), Qt::Key_Escape);
        }
        EXPECT_FALSE(update(3, 300));
        EXPECT_FALSE(window.progressPanel().cancelButton().isEnabled());
        window.endOperation();
    }
    // Afterwards the list takes input again.
    QTest::mouseClick(list().viewport(), Qt::LeftButton, {}, rowCentre(1));
    EXPECT_TRUE(window.listSelected(1));

    // An operation that cannot be cancelled (a listing) ignores both.
    window.beginOperation(0, 0, false);
    EXPECT_TRUE(update(1, 0));
    EXPECT_FALSE(window.progressPanel().cancelButton().isEnabled());
    QTest::keyClick(&list(), Qt::Key_Escape);
    EXPECT_TRUE(update(2, 0));
    window.endOperation();
}

// At the window's first size the figures stand in full, at their widest too.
TEST_F(ProgressTest, FiguresAreNeverCutAtTheDefaultWidth) {
    window.setProgressDelay(0);
    window.beginOperation(20'021, 18'482'771, true);
    QThread::msleep(60);
    ASSERT_TRUE(window.updateOperation({8'877, 20'021, 8'000'000, 18'482'771, "a.txt"}));
    ASSERT_TRUE(window.progressVisible());
    QThread::msleep(60);
    ASSERT_TRUE(window.updateOperation({20'021, 20'021, 18'482'771, 18'482'771, "a.txt"}));
    auto* label = window.progressPanel().findChildren<QLabel*>().value(0);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), window.progressPanel().text());
    for (const QString& line : label->text().split(u'\n'))
        EXPECT_LE(label->fontMetrics().horizontalAdvance(line), label->contentsRect().width())
            << line.toStdString();
    const QRect panel = window.progressPanel().geometry();
    EXPECT_TRUE(window.centralWidget()->rect().contains(panel));
    window.endOperation();
}

// The bar moves with entries and bytes both.
TEST(ProgressBar, SharesEntriesAndBytes) {
    struct Case {
        OperationProgress progress;
        double fraction;
    };
    const Case cases[] = {
        {{8'877, 20'021, 18'100'000, 18'482'771, ""},
         (8'877.0 / 20'021 + 18'100'000.0 / 18'482'771) / 2},
        {{5, 10, 0, 0, ""}, 0.5},           // no byte total: entries alone
        {{0, 0, 250, 1'000, ""}, 0.25},     // no entry total: bytes alone
        {{12, 10, 2'000, 1'000, ""}, 1.0},  // never past the end
        {{0, 0, 0, 0, ""}, 0.0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(qt::ProgressPanel::fractionDone(c.progress), c.fraction);
}

// While the archiver waits for another program to finish writing the archive, the panel says
// so and Cancel still works.
TEST_F(ProgressTest, WaitingForAnotherProgramShowsAndCanBeCancelled) {
    window.setProgressDelay(0);
    window.beginOperation(3, 3'000, true);
    QThread::msleep(60);
    OperationProgress waiting{0, 3, 0, 3'000, ""};
    waiting.waiting = true;
    ASSERT_TRUE(window.updateOperation(waiting));
    ASSERT_TRUE(window.progressVisible());
    EXPECT_EQ(window.progressPanel().nameText(), qt::ProgressPanel::kWaitingText);
    QTest::mouseClick(&window.progressPanel().cancelButton(), Qt::LeftButton);
    QThread::msleep(60);
    EXPECT_FALSE(window.updateOperation(waiting));
    window.endOperation();
}

// Before the window is first shown (packing the command line's files), the panel shows in a
// window of its own over the place of the main window; Escape there cancels.
TEST(ProgressWindow, ShowsWhileTheMainWindowIsHiddenAndCancelsWithEscape) {
    qt::MainWindow hidden;
    hidden.setProgressDelay(0);
    hidden.beginOperation(2, 0, true);
    QThread::msleep(60);
    ASSERT_TRUE(hidden.updateOperation({1, 2, 0, 0, "BIG.BIN"}));
    ASSERT_TRUE(hidden.progressVisible());
    QWidget* shown = hidden.progressPanel().window();
    ASSERT_NE(shown, &hidden);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(shown->windowTitle(), QStringLiteral("MOKUREN"));
    EXPECT_LE((shown->frameGeometry().center() - hidden.geometry().center()).manhattanLength(), 4);
    EXPECT_EQ(hidden.progressPanel().nameText(), QStringLiteral("BIG.BIN"));
    QTest::keyClick(shown, Qt::Key_Escape);
    QThread::msleep(60);
    EXPECT_FALSE(hidden.updateOperation({1, 2, 0, 0, "BIG.BIN"}));
    hidden.endOperation();
    EXPECT_FALSE(shown->isVisible());
    EXPECT_FALSE(hidden.isVisible());
}

// Closing the window while an operation runs cancels it; the window closes once it has ended.
TEST_F(ProgressTest, ClosingTheWindowCancelsAndClosesWhenTheWorkHasStopped) {
    window.setProgressDelay(0);
    window.setMousePointer(MousePointer::Hourglass);
    window.beginOperation(600, 2'640'000, true);
    EXPECT_TRUE(update(1, 100));
    window.close();
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(update(2, 200));
    window.endOperation();
    EXPECT_TRUE(window.isVisible());  // the operation's handler has not returned yet
    window.setMousePointer(MousePointer::Default);
    QTest::qWait(20);
    EXPECT_FALSE(window.isVisible());
}

// The whole chain: a delete of three entries through the window, in one "d". The archiver's
// reports keep the window painting, the panel shows, a click on Cancel stops the "d" (every
// line stays, as every entry does), and no "err" box appears.
TEST_F(ProgressTest, CancelDuringADeleteThroughTheWindow) {
    fill({QStringLiteral("A.TXT"), QStringLiteral("B.TXT"), QStringLiteral("C.TXT")}, {0, 1, 2});
    form.ArchivePath = "/arc/A.LZH";
    window.CMDialog1().fileName = "/arc/A.LZH";
    window.setProgressDelay(100);
    bool errShown = false;
    whenShown(
        [&](QWidget* w) {
            errShown = true;
            w->close();
        },
        nullptr, 2000, [](QWidget* w) { return qobject_cast<QMessageBox*>(w) != nullptr; });
    platform.unlhaHandler = [this](const std::string& command) -> FakePlatform::Answer {
        if (command.find("A.TXT B.TXT C.TXT") == std::string::npos) return {0, ""};
        // Reports until told to stop (by the click on Cancel scripted here), at most 5 s.
        QTimer::singleShot(300, &window, [this] {
            QTest::mouseClick(&window.progressPanel().cancelButton(), Qt::LeftButton);
        });
        for (int i = 0; i < 500; ++i) {
            QThread::msleep(10);
            if (!platform.reportProgress({0, 1, static_cast<std::uint64_t>(i), 1000, ""}))
                return {14, ""};
        }
        return {0, ""};
    };
    form.DeleteSelected();
    EXPECT_EQ(platform.commands, std::vector<std::string>{"d /arc/A.LZH /arc/ A.TXT B.TXT C.TXT"});
    EXPECT_FALSE(errShown);
    ASSERT_EQ(window.listCount(), 4);
    EXPECT_EQ(fromCp932(window.listText(0)).left(5), QStringLiteral("A.TXT"));
    EXPECT_FALSE(window.progressVisible());
}

}  // namespace
}  // namespace mokuren::testing
