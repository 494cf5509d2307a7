// The progress panel of long operations: shown after the delay with the whole operation's
// figures, Cancel by button or Escape, no other input meanwhile, and closing the window.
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
              QStringLiteral("処理中: 2 / 600 件  5,280 / 2,640,000 バイト"));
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
