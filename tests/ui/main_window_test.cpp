// The window's wiring: the menu tree, the enabling rules when menus are about to show, the
// context menu, every command reaching its operation, select all and copy, list sizing.
#include <QClipboard>
#include <QDropEvent>
#include <QFileDialog>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QScrollBar>
#include <QUrl>

#include "app/texts.h"
#include "operations/operation_texts.h"
#include "ui/qt/twips.h"
#include "ui/qt/window_font.h"
#include "window_fixture.h"

namespace mokuren::testing {
namespace {

using qt::fromCp932;

// A separator becomes "-", so the expected lists below also fix where it stands among the
// captions; its own text would not show that.
QStringList texts(const QList<QAction*>& actions) {
    QStringList out;
    for (const QAction* a : actions) out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

// The window is checked as the fixture leaves it, before a menu has been opened or a line added.
// Captions carry their "&" access keys, so a changed access key fails here as much as a changed
// word.
TEST_F(WindowTest, MenuTreeHasTheCaptionsInOrderAndNoShortcutKeys) {
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Mokuren MK4 16bit Ver.97.08"));
    EXPECT_EQ(texts(window.menuBar()->actions()),
              (QStringList{QStringLiteral("ﾌｧｲﾙ(&F)"), QStringLiteral("編集(&E)"),
                           QStringLiteral("ﾍﾙﾌﾟ(&H)")}));
    EXPECT_EQ(texts(window.menu(MenuItem::FILES)->actions()),
              (QStringList{QStringLiteral("ｵｰﾌﾟﾝ(&O)"), QStringLiteral("解凍(&F)"),
                           QStringLiteral("全解凍(&A)"), QStringLiteral("削除(&D)"),
                           QStringLiteral("ﾃｷｽﾄ読込(&R)"), QStringLiteral("実行ﾌｧｲﾙ(&E)"),
                           QStringLiteral("-"), QStringLiteral("終了(&X)")}));
    EXPECT_EQ(texts(window.menu(MenuItem::EDIT)->actions()),
              (QStringList{QStringLiteral("全て選択(&A)"), QStringLiteral("コピー(&C)")}));
    EXPECT_EQ(texts(window.menu(MenuItem::HELP)->actions()),
              (QStringList{QStringLiteral("初めに(&B)"), QStringLiteral("ｷ-ﾜｰﾄﾞで検索(&S)"),
                           QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報(&A)")}));
    // POPUP is in the tree but never in the menu bar.
    EXPECT_EQ(window.menu(MenuItem::POPUP)->title(), QStringLiteral("ポップアップ"));
    // A submenu shows up in a bar through its menuAction, so looking for that action is how to
    // tell that the menu was never added there.
    EXPECT_FALSE(window.menuBar()->actions().contains(window.menu(MenuItem::POPUP)->menuAction()));
    EXPECT_EQ(texts(window.menu(MenuItem::POPUP)->actions()),
              (QStringList{QStringLiteral("解凍(&F)"), QStringLiteral("削除(&D)"),
                           QStringLiteral("ﾃｷｽﾄ読込(&R)")}));
    // findChildren searches the whole object tree, so the actions of the pop-up and the menus' own
    // title actions are covered too. They are all enabled although the list is empty, because the
    // enabling rules run only when a menu is about to show and none has been shown yet.
    for (QAction* a : window.findChildren<QAction*>()) {
        SCOPED_TRACE(a->text().toStdString());
        EXPECT_TRUE(a->shortcut().isEmpty());
        EXPECT_TRUE(a->isEnabled());
    }
    EXPECT_EQ(window.Label1().text(), fromCp932(text::kHeaderLabel));
    EXPECT_TRUE(list().hasFocus());
    EXPECT_EQ(list().selectionMode(), QAbstractItemView::ExtendedSelection);
}

TEST_F(WindowTest, FileAndEditMenusRunTheirRulesWhenAboutToShow) {
    struct Case {
        const char* what;
        // Only the sign is used: -1 leaves the list cleared, and a value from 0 up fills in the
        // same two files.
        int entries;
        std::vector<int> selected;
        bool fileItems, selectAll, copy;
    };
    // Two files make three lines, since fill adds one more line after them; index 2 is that last
    // line. The cases show that the file items and "select all" depend on there being lines, while
    // copy needs a selected one, for which the last line is enough.
    const Case cases[] = {
        {"empty list", -1, {}, false, false, false},
        {"lines, none selected", 2, {}, true, true, false},
        {"only the last line selected", 2, {2}, true, true, true},
    };
    // These are the items the File menu's rule switches. OPEN and END are left out because they
    // have to stay enabled in each case, which is checked separately below.
    const MenuItem fileItems[] = {MenuItem::FREE, MenuItem::ALLF, MenuItem::DEL, MenuItem::READ,
                                  MenuItem::MKE};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        form.clearList();
        if (c.entries >= 0) fill({QStringLiteral("A.TXT"), QStringLiteral("B.TXT")}, c.selected);
        // The opposite state first, so that only the rule can give the expected one.
        for (MenuItem m : fileItems) window.setMenuEnabled(m, !c.fileItems);
        window.setMenuEnabled(MenuItem::ALLSEL, !c.selectAll);
        window.setMenuEnabled(MenuItem::copy, !c.copy);

        QMenu* files = window.menu(MenuItem::FILES);
        // popup() returns while the menu is still open, and aboutToShow has been emitted by then,
        // so the states can be read on the next line without an event loop. exec() would wait here
        // until the menu closed.
        files->popup(window.mapToGlobal(QPoint(10, 10)));
        for (MenuItem m : fileItems) EXPECT_EQ(window.action(m)->isEnabled(), c.fileItems);
        EXPECT_TRUE(window.action(MenuItem::OPEN)->isEnabled());
        EXPECT_TRUE(window.action(MenuItem::END)->isEnabled());
        files->hide();

        QMenu* edit = window.menu(MenuItem::EDIT);
        edit->popup(window.mapToGlobal(QPoint(10, 10)));
        EXPECT_EQ(window.action(MenuItem::ALLSEL)->isEnabled(), c.selectAll);
        EXPECT_EQ(window.action(MenuItem::copy)->isEnabled(), c.copy);
        edit->hide();
    }
}

// Row 1 is pressed while rows 0 and 2 are selected, so a press that selected its own line, or
// cleared the others, would show in the checks at the end.
TEST_F(WindowTest, RightPressPopsUpTheContextMenuAtThePressAndKeepsTheSelection) {
    fill({QStringLiteral("A.TXT"), QStringLiteral("B.TXT"), QStringLiteral("C.TXT")}, {0, 2});
    const QPoint local = rowCentre(1);
    const QPoint global = list().viewport()->mapToGlobal(local);
    QWidget* shown = nullptr;
    QPoint shownAt;
    std::vector<bool> enabled;
    bool missed = false;
    // The callback is set up before the press because the menu's checks have to run while it is
    // open; the results are compared straight after the release, with no waiting in between.
    whenShown(
        [&](QWidget* w) {
            shown = w;
            // Position and enabled states are copied out while the menu is open. Closing comes
            // last, since it ends what the callback came to look at.
            shownAt = w->pos();
            for (MenuItem m : {MenuItem::FREE_P, MenuItem::DEL_P, MenuItem::READ_P})
                enabled.push_back(window.action(m)->isEnabled());
            w->close();
        },
        &missed);
    QTest::mousePress(list().viewport(), Qt::RightButton, {}, local);
    QTest::mouseRelease(list().viewport(), Qt::RightButton, {}, local);

    ASSERT_FALSE(missed);
    EXPECT_EQ(shown, window.menu(MenuItem::POPUP));
    EXPECT_EQ(shownAt, global);
    EXPECT_EQ(enabled, (std::vector<bool>{true, true, true}));
    // Three files and the added last line make four rows. Both records of the selection are
    // compared for each row: the program's flags through listSelected and the view's own selection
    // model, which could otherwise drift apart.
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const bool expected = i == 0 || i == 2;
        EXPECT_EQ(window.listSelected(i), expected);
        EXPECT_EQ(list().selectionModel()->isRowSelected(i, {}), expected);
    }
}

// The list's standard keys through the window: Ctrl+A, Ctrl+C, Enter, Shift+F10 (the context
// menu below the current line) and F10 (the menu bar); the Delete key does nothing.
TEST_F(WindowTest, ListKeysSelectCopyViewAndOpenMenus) {
    // Nothing is selected to begin with, so the selection that the copy and view keys work on can
    // only come from Ctrl+A. The steps build on one another and their order matters.
    fill({QStringLiteral("A.TXT"), QStringLiteral("B.TXT")});
    form.ArchivePath = "/arc/A.LZH";
    form.ViewerPath = "/usr/bin/mousepad";
    list().setFocus();
    QTest::keyClick(&list(), Qt::Key_A, Qt::ControlModifier);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(list().selectionModel()->isRowSelected(i, {})) << i;
    QTest::keyClick(&list(), Qt::Key_C, Qt::ControlModifier);
    // One line break for the header and one for each of the three lines: 1 + 3 = 4.
    EXPECT_EQ(QGuiApplication::clipboard()->text().count(u'\n'), 4);
    EXPECT_TRUE(
        QGuiApplication::clipboard()->text().startsWith(fromCp932(text::kCopyHeader) + u'\n'));

    // The whole list is still selected here, so a Delete key that was wired to the delete command
    // would leave a command in the platform's record.
    QTest::keyClick(&list(), Qt::Key_Delete);
    EXPECT_TRUE(platform.commands.empty());
    QTest::keyClick(&list(), Qt::Key_Return);
    // Three lines are selected but only two commands are run: the last line, which fill adds after
    // the files, is no entry and is passed over.
    ASSERT_EQ(platform.commands.size(), 2u);  // A.TXT and B.TXT viewed
    EXPECT_EQ(window.listCount(), 3);

    // The menu's place depends on the current line, so that line is set to row 0 before its
    // rectangle is used for the expected position.
    QTest::keyClick(&list(), Qt::Key_Home);  // the current line: A.TXT
    QWidget* shown = nullptr;
    QPoint shownAt;
    whenShown([&](QWidget* w) {
        shown = w;
        shownAt = w->pos();
        w->close();
    });
    QTest::keyClick(&list(), Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_EQ(shown, window.menu(MenuItem::POPUP));
    const QRect line = list().visualRect(list().model()->index(0, 0));
    // visualRect is relative to the viewport, not to the list widget with its frame, so the
    // viewport has to do the mapping to screen coordinates.
    EXPECT_EQ(shownAt, list().viewport()->mapToGlobal(line.bottomLeft()));

    // Reset so that the wait below ends only for the new menu and not for the pop-up recorded a
    // moment ago.
    shown = nullptr;
    whenShown([&](QWidget* w) {
        shown = w;
        w->close();
    });
    QTest::keyClick(&list(), Qt::Key_F10);
    // Unlike the pop-up of Shift+F10, which is checked at once, this menu may open only when the
    // event loop runs, so the check waits for it.
    QTRY_VERIFY(shown != nullptr);
    EXPECT_EQ(shown, window.menu(MenuItem::FILES));
}

// Local files dropped on the list reach the program (after the drop has ended) as CP932 paths;
// a drag of anything but local files is refused.
TEST_F(WindowTest, DroppedLocalFilesAreAddedToTheOpenArchive) {
    fill({QStringLiteral("A.TXT")});
    form.ArchivePath = "/arc/A.LZH";
    // Plays a drag on the viewport and tells whether it was taken. A refused enter event ends it,
    // so no drop is sent in that case, as in a real drag. The mime data lives only as long as this
    // call, while the commands run later, so the program has to take the paths out during the drop
    // itself.
    const auto drag = [this](const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        const QPoint at = rowCentre(0);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list().viewport(), &enter);
        if (!enter.isAccepted()) return false;
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list().viewport(), &drop);
        return drop.isAccepted();
    };
    EXPECT_FALSE(drag({QUrl(QStringLiteral("https://example.org/a.txt"))}));
    ASSERT_TRUE(drag({QUrl::fromLocalFile(QStringLiteral("/home/u/こん.txt")),
                      QUrl::fromLocalFile(QStringLiteral("/home/u/docs"))}));
    EXPECT_TRUE(platform.commands.empty());  // not inside the drop
    // The command run is put off until the event loop turns; this wait turns it until both
    // commands have been recorded or the time is up.
    QTRY_COMPARE(platform.commands.size(), 2u);
    // Both items go into one "a" command under their bare names, which works because they share a
    // folder: the single "in /home/u" call checked next names it. The Japanese name is in CP932
    // bytes here, not UTF-8.
    EXPECT_EQ(platform.commands[0], "a /arc/A.LZH " + sjis(QStringLiteral("こん.txt")) + " docs");
    EXPECT_EQ(platform.callsStartingWith("in"), std::vector<std::string>{"in /home/u"});
    // After adding, the archive is listed again, so the second command is an "l" on the same path.
    EXPECT_EQ(platform.commands[1], "l /arc/A.LZH");
}

// The menu still opens over a list without lines; only its three items are disabled. The states
// are collected inside the callback, so if no menu opened the vector would stay empty and the
// comparison would fail.
TEST_F(WindowTest, ContextMenuOnAnEmptyListHasItsItemsDisabled) {
    std::vector<bool> enabled;
    whenShown([&](QWidget* w) {
        for (MenuItem m : {MenuItem::FREE_P, MenuItem::DEL_P, MenuItem::READ_P})
            enabled.push_back(window.action(m)->isEnabled());
        w->close();
    });
    // An empty list has no row to aim at, so a fixed point inside the viewport is used instead of
    // rowCentre.
    QTest::mousePress(list().viewport(), Qt::RightButton, {}, QPoint(20, 20));
    QTest::mouseRelease(list().viewport(), Qt::RightButton, {}, QPoint(20, 20));
    EXPECT_EQ(enabled, (std::vector<bool>{false, false, false}));
}

TEST_F(WindowTest, LeftAndMiddlePressesPopUpNothingAndLeftSelectsAsUsual) {
    fill({QStringLiteral("A.TXT"), QStringLiteral("B.TXT")}, {0});
    int popups = 0;
    // Counts openings by the menu's own signal, apart from the callback below, which is there only
    // to close a menu.
    QObject::connect(window.menu(MenuItem::POPUP), &QMenu::aboutToShow, [&] { ++popups; });
    // Should a pop-up open, this closes it again so that the test can fail instead of hanging.
    whenShown([](QWidget* w) { w->close(); });
    QTest::mouseClick(list().viewport(), Qt::MiddleButton, {}, rowCentre(1));
    QTest::mouseClick(list().viewport(), Qt::LeftButton, {}, rowCentre(1));
    EXPECT_EQ(popups, 0);
    // The plain left click moved the selection from row 0 to row 1; in extended selection a click
    // without a modifier replaces what was selected.
    EXPECT_FALSE(window.listSelected(0));
    EXPECT_TRUE(window.listSelected(1));
    // Ctrl adds a line: extended selection.
    QTest::mouseClick(list().viewport(), Qt::LeftButton, Qt::ControlModifier, rowCentre(0));
    EXPECT_TRUE(window.listSelected(0));
    EXPECT_TRUE(window.listSelected(1));
}

// Each command reaches its operation: the operation's first visible effect is checked.
TEST_F(WindowTest, EveryCommandRunsItsOperation) {
    form.ReadmePath = "/tmp/readme.txt";
    // Each case pairs a way of choosing a command with a check of what came of it. The check
    // receives the title of the last file dialog the command opened, or an empty string if it
    // opened none; checks that don't concern a dialog ignore it.
    struct Case {
        const char* what;
        std::function<void()> choose;
        std::function<void(const QString& dialogTitle)> check;
    };
    const auto trigger = [this](MenuItem m) { return [this, m] { window.action(m)->trigger(); }; };
    // Chooses an item of the context menu as a user would: it sets up the callback, then presses
    // the right button on row 0, and the callback types the access key into the open menu.
    // Triggering the action directly would skip the menu's enabling rule, which is why the item is
    // also asserted to be enabled.
    const auto popupItem = [this](MenuItem m, char accessKey) {
        return [this, m, accessKey] {
            // The item's access key in the open pop-up: the menu closes, then the item runs.
            whenShown([this, m, accessKey](QWidget* w) {
                auto* menu = qobject_cast<QMenu*>(w);
                ASSERT_NE(menu, nullptr);
                ASSERT_TRUE(window.action(m)->isEnabled());
                QTest::keyClick(menu, accessKey);
            });
            QTest::mousePress(list().viewport(), Qt::RightButton, {}, rowCentre(0));
            QTest::mouseRelease(list().viewport(), Qt::RightButton, {}, rowCentre(0));
        };
    };
    // The returned check holds a string_view, not a copy, so the text passed in has to outlive it.
    const auto titled = [](std::string_view cp932) {
        return [cp932](const QString& title) { EXPECT_EQ(title, fromCp932(cp932)); };
    };
    const auto commandStarts = [this](const char* prefix) {
        return [this, prefix](const QString&) {
            ASSERT_FALSE(platform.commands.empty());
            // rfind with position 0 can match only at the very start, so this is a "starts with"
            // test. Only the first command counts; an operation may run others after it, such as a
            // new listing.
            EXPECT_EQ(platform.commands.front().rfind(prefix, 0), 0u) << platform.commands.front();
        };
    };
    // Viewing shows as an "x -c" command followed by exactly one started program, the same for the
    // menu item, the pop-up item and the double-click.
    const auto viewed = [this](const QString&) {
        ASSERT_FALSE(platform.commands.empty());
        EXPECT_EQ(platform.commands.front().rfind("x -c", 0), 0u);
        EXPECT_EQ(platform.started.size(), 1u);
    };
    const Case cases[] = {
        {"OPEN", trigger(MenuItem::OPEN), titled(text::kOpenTitle)},
        {"FREE", trigger(MenuItem::FREE), titled(kExtractTitle)},
        {"FREE_P", popupItem(MenuItem::FREE_P, 'f'), titled(kExtractTitle)},
        {"ALLF", trigger(MenuItem::ALLF), titled(kExtractTitle)},
        {"MKE", trigger(MenuItem::MKE), titled(kExeTitle)},
        {"DEL", trigger(MenuItem::DEL), commandStarts("d ")},
        {"DEL_P", popupItem(MenuItem::DEL_P, 'd'), commandStarts("d ")},
        {"READ", trigger(MenuItem::READ), viewed},
        {"READ_P", popupItem(MenuItem::READ_P, 'r'), viewed},
        {"double-click",
         [this] { QTest::mouseDClick(list().viewport(), Qt::LeftButton, {}, rowCentre(0)); },
         viewed},
        {"BEGINH", trigger(MenuItem::BEGINH),
         [this](const QString&) {
             ASSERT_EQ(platform.helpCalls.size(), 1u);
             EXPECT_EQ(platform.helpCalls[0].command, kHelpContext);
             EXPECT_EQ(platform.helpCalls[0].data, 99u);
             // The help call is given the main window's handle, so the help belongs to this
             // window.
             EXPECT_EQ(platform.helpCalls[0].window, window.windowHandle());
         }},
        {"KEYW", trigger(MenuItem::KEYW),
         [this](const QString&) {
             ASSERT_EQ(platform.helpCalls.size(), 1u);
             EXPECT_EQ(platform.helpCalls[0].command, kHelpPartialKey);
             EXPECT_EQ(platform.helpCalls[0].data, 0u);
         }},
    };
    // Each round starts from the same list, selection and paths, because the command before may
    // have changed them. The records are emptied as well: the checks look at the first command and
    // at counts of one, so without this the "d" of DEL_P would still be in front when READ expects
    // "x -c".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fill({QStringLiteral("A.TXT"), QStringLiteral("B.TXT")}, {0});
        form.ArchivePath = "/arc/A.LZH";
        window.CMDialog1().fileName = "/arc/A.TXT";
        platform.commands.clear();
        platform.started.clear();
        platform.helpCalls.clear();
        QString dialogTitle;
        // The dialog is turned down through a queued call, which the event loop delivers after the
        // hook has returned. The operation thus stops at its dialog with only the title noted, and
        // choose() can come back.
        window.setDialogHook([&](QFileDialog& d) {
            dialogTitle = d.windowTitle();
            QMetaObject::invokeMethod(&d, "reject", Qt::QueuedConnection);
        });
        c.choose();
        c.check(dialogTitle);
    }
    // The hook refers to a local of the loop that no longer exists, so it must not stay installed.
    window.setDialogHook({});
}

TEST_F(WindowTest, AccessKeysOpenMenusAndChooseItemsWithinThem) {
    // Alt with an access key is handled for the active window only, so the keys below would be
    // lost if sent earlier.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    fill({QStringLiteral("A.TXT")}, {0});
    form.ArchivePath = "/arc/A.LZH";
    QStringList titles;
    window.setDialogHook([&](QFileDialog& d) {
        titles << d.windowTitle();
        QMetaObject::invokeMethod(&d, "reject", Qt::QueuedConnection);
    });
    // Alt+F, then F: Extract. Alt+F, then E: Executable file (not the Edit menu).
    for (char key : {'f', 'e'}) {
        SCOPED_TRACE(key);
        window.activateWindow();  // back from the dialog of the round before
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(&window, Qt::Key_F, Qt::AltModifier);
        // The item's key goes to the open pop-up and not to the window, as the keyboard would be
        // held by the menu. This is what lets "e" mean an item of the File menu here, while Alt+E
        // on the window opens Edit.
        QWidget* popup = QApplication::activePopupWidget();
        ASSERT_EQ(popup, window.menu(MenuItem::FILES));
        QTest::keyClick(popup, key);
    }
    // The list holds one title for each round in order, so a key that opened no dialog, or two,
    // fails as well as a wrong one.
    EXPECT_EQ(titles, (QStringList{fromCp932(kExtractTitle), fromCp932(kExeTitle)}));
    // Alt+E opens the Edit menu.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_E, Qt::AltModifier);
    EXPECT_EQ(QApplication::activePopupWidget(), window.menu(MenuItem::EDIT));
    // An open pop-up keeps hold of mouse and keyboard, so it is closed before the test ends.
    if (QWidget* w = QApplication::activePopupWidget()) w->close();
}

TEST_F(WindowTest, VersionBoxIsTextOnlyWithOneOkButtonTitledMokuren) {
    QString title, text;
    // Starts as an icon the box must not have, so the check for NoIcon passes only if the callback
    // really read the box.
    QMessageBox::Icon icon = QMessageBox::Warning;
    QMessageBox::StandardButtons buttons;
    int width = 0;
    whenShown([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        width = box->width();
        // The values are copied out and checked after the box has closed, since the box need not
        // exist any longer once trigger() returns.
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        buttons = box->standardButtons();
        box->accept();
    });
    window.action(MenuItem::VARSION)->trigger();
    EXPECT_EQ(title, QStringLiteral("MOKUREN"));
    EXPECT_EQ(text, QStringLiteral("Mokuren Ver.97.08 \nmade by Qorvalle\n"));
    EXPECT_EQ(icon, QMessageBox::NoIcon);
    EXPECT_EQ(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    // Wide enough for the title bar to show "MOKUREN" in full: "err" alone is much narrower.
    EXPECT_GE(width, qt::titleBarWidth(QStringLiteral("MOKUREN")));
    // Guards the measure used above: if titleBarWidth returned little more than the bare text
    // width, the width check would pass for a box whose title is still cut off by the buttons and
    // margins of the title bar.
    EXPECT_GT(
        qt::titleBarWidth(QStringLiteral("MOKUREN")),
        QFontMetrics(QApplication::font()).horizontalAdvance(QStringLiteral("MOKUREN")) + 100);
}

// The text is much shorter than the title, so a box sized by its contents alone would be too
// narrow; the title has to set the width.
TEST_F(WindowTest, ErrBoxIsWideEnoughForItsTitle) {
    int width = 0;
    whenShown([&](QWidget* w) {
        width = w->width();
        static_cast<QMessageBox*>(w)->accept();
    });
    window.messageBox("err");
    EXPECT_GE(width, qt::titleBarWidth(QStringLiteral("MOKUREN")));
}

// The question before many viewers: OK and Cancel over the window, Enter for OK, Escape for
// Cancel.
TEST_F(WindowTest, QuestionBoxAnswersOkWithEnterAndCancelWithEscape) {
    for (const auto& [key, answer] : {std::pair{Qt::Key_Return, true}, {Qt::Key_Escape, false}}) {
        QMessageBox::StandardButtons buttons;
        QString title;
        QWidget* parent = nullptr;
        // key is copied under its own name because a structured binding cannot be captured by a
        // lambda directly in C++17.
        whenShown([&, key = key](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            buttons = box->standardButtons();
            title = box->windowTitle();
            parent = box->parentWidget();
            QTest::keyClick(box, key);
        });
        // askOkCancel returns only when the box is answered, so the callback that types the key
        // has to be waiting before this call.
        EXPECT_EQ(window.askOkCancel("17?"), answer);
        EXPECT_EQ(buttons, QMessageBox::Ok | QMessageBox::Cancel);
        EXPECT_EQ(title, QStringLiteral("MOKUREN"));
        EXPECT_EQ(parent, &window);
    }
}

TEST_F(WindowTest, ExitClosesTheWindow) {
    window.action(MenuItem::END)->trigger();
    EXPECT_FALSE(window.isVisible());
}

TEST_F(WindowTest, SelectAllThenCopyPutsTheHeaderAndEveryLineOnTheClipboard) {
    fill({QStringLiteral("A.TXT"), QStringLiteral("はじめに.txt")});
    // Put there first so that a copy that does nothing leaves "before" behind and fails the
    // comparison.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    window.action(MenuItem::ALLSEL)->trigger();
    window.action(MenuItem::copy)->trigger();
    // The expected text is built from the list itself: the header, then the lines in order, and a
    // line break after each of them, the last one included. Two files give four lines of text in
    // all.
    QString expected = fromCp932(text::kCopyHeader) + u'\n';
    for (int i = 0; i < window.listCount(); ++i) expected += fromCp932(window.listText(i)) + u'\n';
    EXPECT_EQ(QGuiApplication::clipboard()->text(), expected);
    EXPECT_EQ(list().selectionModel()->selectedRows().size(), 3);
}

TEST_F(WindowTest, HundredThousandLinesListSelectAndCopyInOneGo) {
    constexpr int kLines = 100000;
    std::vector<std::string> lines;
    lines.reserve(kLines);
    for (int i = 0; i < kLines; ++i) lines.push_back(listLine(QStringLiteral("F%1.TXT").arg(i)));
    // The lines go in directly and not through fill, so there is no added last line and the count
    // is exactly kLines.
    window.listAppendLines(std::move(lines));
    // Changes to the list are staged and reach the view's model and selection only with commit(),
    // so each check on the model or the selection model below comes after one.
    list().commit();
    EXPECT_EQ(list().model()->rowCount(), kLines);
    // With uniform sizes the view measures one line and uses its height for the rest, which keeps
    // the layout of 100,000 lines cheap.
    EXPECT_TRUE(list().uniformItemSizes());
    form.ALLSEL_Click();
    list().commit();
    EXPECT_EQ(list().selectionModel()->selection().size(), 1);  // one range, not 100,000
    EXPECT_TRUE(window.listSelected(kLines - 1));
    form.copy_Click();
    EXPECT_EQ(QGuiApplication::clipboard()->text().count(u'\n'), kLines + 1);
    // Removing lines keeps the view, the model and the program's view of the selection in step.
    window.setListSelected(1, false);
    // The line whose flag was just cleared moves up from row 1 to row 0 and has to bring that flag
    // along; the old row 2, still selected, becomes row 1.
    window.listRemove(0);
    list().commit();
    EXPECT_EQ(list().model()->rowCount(), kLines - 1);
    EXPECT_FALSE(window.listSelected(0));
    EXPECT_FALSE(list().selectionModel()->isRowSelected(0, {}));
    EXPECT_TRUE(list().selectionModel()->isRowSelected(1, {}));

    // Many lines at once, in runs and alone: the lines between them keep their place and flag.
    std::vector<int> gone;
    // The list now has 99,999 lines, rows 0 to 99,998, and row i holds F(i+1). The loop collects
    // rows 2 to 99,997 except 50, 51 and 70, so six are left: 0, 1, 50, 51, 70 and 99,998. The
    // numbers count as they stood before the call, not as they shift during the removal.
    for (int i = 2; i < kLines - 2; ++i)
        if (i != 50 && i != 51 && i != 70) gone.push_back(i);
    window.setListSelected(51, false);
    window.listRemoveLines(gone);
    list().commit();
    ASSERT_EQ(window.listCount(), 6);
    EXPECT_EQ(list().model()->rowCount(), 6);
    // In the order of the remaining rows: old row 0 had its flag cleared before the first removal
    // and old row 51 just now; the other four are still selected from "select all".
    const std::vector<bool> flags{false, true, true, false, true, true};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(window.listSelected(i), flags[static_cast<std::size_t>(i)]) << i;
        EXPECT_EQ(list().selectionModel()->isRowSelected(i, {}), flags[static_cast<std::size_t>(i)])
            << i;
    }
    // New row 3 is the old row 51, which holds F52 because F0 was removed first. This shows that
    // the text moved together with its flag.
    EXPECT_EQ(fromCp932(window.listText(3)).left(7), QStringLiteral("F52.TXT"));
}

// From a full selection (so that a key that keeps it shows), each plain navigation key leaves
// exactly the line it lands on selected, also where the cursor cannot move; Shift extends from
// there and Ctrl moves without selecting.
TEST_F(WindowTest, PlainNavigationKeysSelectExactlyTheLineTheyLandOn) {
    fill({QStringLiteral("A.TXT"), QStringLiteral("B.TXT"), QStringLiteral("C.TXT"),
          QStringLiteral("D.TXT")});
    const int n = window.listCount();  // 5 lines, all visible: a page moves to the ends
    const int last = n - 1;
    struct Key {
        Qt::Key key;
        // Gives the row the key should land on from a starting row, with the ends as limits: Up
        // from row 0 gives max(-1, 0) = 0, and Down from row 4 gives min(5, 4) = 4.
        std::function<int(int from)> lands;
    };
    const Key keys[] = {
        {Qt::Key_Home, [](int) { return 0; }},
        {Qt::Key_End, [last](int) { return last; }},
        {Qt::Key_Up, [](int from) { return std::max(from - 1, 0); }},
        {Qt::Key_Down, [last](int from) { return std::min(from + 1, last); }},
        {Qt::Key_PageUp, [](int) { return 0; }},
        {Qt::Key_PageDown, [last](int) { return last; }},
    };
    for (const Key& k : keys) {
        // Both ends and a middle line: from 0 and from last, some keys leave the cursor where it
        // is, and the full selection must still shrink to that one line.
        for (int from : {0, 2, last}) {
            SCOPED_TRACE(QKeySequence(k.key).toString().toStdString() + " from line " +
                         std::to_string(from));
            // The current line is set before selecting all, because setCurrentIndex selects the
            // line it goes to and drops the others. The commit then hands the full selection to
            // the view before the key arrives.
            list().setCurrentIndex(list().model()->index(from, 0));
            form.ALLSEL_Click();
            list().commit();
            QTest::keyClick(&list(), k.key);
            const int expected = k.lands(from);
            EXPECT_EQ(list().currentIndex().row(), expected);
            for (int i = 0; i < n; ++i) EXPECT_EQ(window.listSelected(i), i == expected) << i;
        }
    }
    // Shift extends from the line landed on; Ctrl moves the cursor and keeps the selection.
    list().setCurrentIndex(list().model()->index(2, 0));
    form.ALLSEL_Click();
    list().commit();
    QTest::keyClick(&list(), Qt::Key_Home);
    QTest::keyClick(&list(), Qt::Key_Down, Qt::ShiftModifier);
    // Home landed on row 0, so Shift+Down selects rows 0 and 1. Had the selection still been
    // anchored at row 2, where the cursor was before, row 2 would be selected and row 0 not.
    EXPECT_EQ(
        (std::vector<bool>{window.listSelected(0), window.listSelected(1), window.listSelected(2)}),
        (std::vector<bool>{true, true, false}));
    QTest::keyClick(&list(), Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(list().currentIndex().row(), 2);
    EXPECT_TRUE(window.listSelected(1));
    EXPECT_FALSE(window.listSelected(2));
}

// Window and list sizes are in twips, 1440 to the inch, and widgets are in pixels; at 96 dpi a
// pixel is 15 twips. Expected pixel values go through the same twipsToPixels as the window's, so
// rounding cannot make them differ.
TEST_F(WindowTest, ListFollowsTheOuterSizeAboveTheMinimum) {
    const double dpi = window.logicalDpi();
    const QRect before = list().geometry();
    EXPECT_EQ(before.topLeft(), QPoint(qt::twipsToPixels(48, dpi), qt::twipsToPixels(336, dpi)));

    window.resize(qt::twipsToPixels(8000, dpi), qt::twipsToPixels(6000, dpi));
    QApplication::processEvents();
    // resize() sets the size without the window frame, so the outer size is read back instead of
    // being taken as 8000 by 6000.
    const int outerW = window.outerWidth();
    const int outerH = window.outerHeight();
    // The list takes the outer size less fixed margins: an outer size of 8000 by 6000 twips would
    // give a list of 7800 by 5000.
    EXPECT_EQ(window.listWidth(), outerW - 200);
    EXPECT_EQ(window.listHeight(), outerH - 1000);
    EXPECT_EQ(list().width(), qt::twipsToPixels(outerW - 200, dpi));
    EXPECT_EQ(list().height(), qt::twipsToPixels(outerH - 1000, dpi));
    EXPECT_EQ(window.Label1().width(), qt::twipsToPixels(6108, dpi));  // the header never resizes

    // 700 twips high or less: the list keeps its size.
    const QSize sized = list().size();
    window.resize(qt::twipsToPixels(3000, dpi), qt::twipsToPixels(600, dpi));
    QApplication::processEvents();
    // Makes sure that the window really became this low; if a minimum height or the frame kept it
    // above 700, the check below would be testing the wrong case.
    ASSERT_LE(window.outerHeight(), 700);
    EXPECT_EQ(list().size(), sized);
}

// Header and list are separate widgets whose columns line up only if they share one font in which
// a full-width character is exactly as wide as two half-width ones.
TEST_F(WindowTest, HeaderAndListShareAFontOfDoubleWidthPitch) {
    EXPECT_EQ(window.Label1().font(), list().font());
    EXPECT_TRUE(qt::hasDoubleWidthPitch(list().font())) << list().font().family().toStdString();
    // An even size can be halved without a fraction: at 12 pixels a half-width column can be 6
    // pixels and a full-width one 12.
    EXPECT_EQ(list().font().pixelSize() % 2, 0);
    const QFontMetrics m(list().font());
    // The header is 63 half-width columns, as every list line is.
    EXPECT_EQ(m.horizontalAdvance(window.Label1().text()),
              63 * m.horizontalAdvance(QStringLiteral("M")));
    // The name has four kana, each taking two columns. The line comes to 63 columns only if the
    // font gives them exactly double width.
    EXPECT_EQ(m.horizontalAdvance(fromCp932(listLine(QStringLiteral("はじめに.txt")))),
              63 * m.horizontalAdvance(QStringLiteral("M")));
}

// Lines have room for descenders and underscores inside them, in the 12-pixel font.
TEST_F(WindowTest, LinesAreTallerThanTheirTextAndKeepTheFont) {
    fill({QStringLiteral("01_test.txt"), QStringLiteral("______.txt")});
    const QFontMetrics m(list().font());
    const QRect line = list().visualRect(list().model()->index(0, 0));
    EXPECT_EQ(list().font().pixelSize(), 12);
    // At least four pixels beyond the font's own height, so that neither the "g"-like descenders
    // nor a row of underscores touches the next line.
    EXPECT_GE(line.height(), m.height() + 4);
    EXPECT_EQ(line.height(), qt::ListBox::lineHeight(list().font()));
}

// In a window too narrow for the lines, the header moves with them when they scroll sideways.
TEST_F(WindowTest, HeaderFollowsTheLinesWhenTheyScrollSideways) {
    fill({QStringLiteral("A.TXT"), QStringLiteral("B.TXT")});
    window.resize(200, 300);
    QApplication::processEvents();
    QScrollBar* bar = list().horizontalScrollBar();
    // The loop sets the bar to 30, and a scroll bar cuts a value down to its maximum, so without
    // this room the three positions would not be different ones.
    ASSERT_GT(bar->maximum(), 30) << "the lines do not scroll sideways";
    // The header's left edge relative to the viewport, so that it can be set against visualRect,
    // which is relative to the viewport as well.
    const auto labelOffset = [this] {
        return window.Label1().mapToGlobal(QPoint(0, 0)).x() -
               list().viewport()->mapToGlobal(QPoint(0, 0)).x();
    };
    const auto lineOffset = [this] { return list().visualRect(list().model()->index(0, 0)).x(); };
    const int atRest = labelOffset() - lineOffset();
    // A small step, the far end and the way back to 0, so that a header that follows in one
    // direction only is noticed.
    for (int value : {30, bar->maximum(), 0}) {
        SCOPED_TRACE(value);
        bar->setValue(value);
        QApplication::processEvents();
        // Scrolled to the right, the lines must start left of the viewport, at a negative x; back
        // at 0 the limit is 1 so that x = 0 passes. This proves that the lines moved at all, since
        // a header and lines that both stood still would satisfy the next check.
        EXPECT_LT(lineOffset(), value == 0 ? 1 : 0);
        EXPECT_EQ(labelOffset() - lineOffset(), atRest);
    }
}

TEST_F(WindowTest, HourglassAroundALongCall) {
    window.setMousePointer(MousePointer::Hourglass);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    window.setMousePointer(MousePointer::Default);
    // A null override cursor means that Qt's stack of cursors is empty again, so the one set above
    // was taken off and not covered by another.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The program's side works in CP932 bytes and Qt's in Unicode. The title is checked on both:
// windowTitle() has the converted text, and title() gives back the same bytes that were set.
TEST_F(WindowTest, TitleAndClipboardConvertFromCp932) {
    window.setTitle(std::string(text::kListingTitle) + sjis(QStringLiteral("/書庫/データ.LZH")));
    EXPECT_EQ(window.windowTitle(),
              QStringLiteral("Mokuren MK4 16bit Ver.97.08  /書庫/データ.LZH"));
    EXPECT_EQ(window.title(),
              std::string(text::kListingTitle) + sjis(QStringLiteral("/書庫/データ.LZH")));
    // A CR LF pair and a lone LF are mixed on purpose: both must reach the clipboard as they are,
    // without being made alike.
    window.setClipboardText(sjis(QStringLiteral("一行目\r\n二行目\n")));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("一行目\r\n二行目\n"));
}

}  // namespace
}  // namespace mokuren::testing
