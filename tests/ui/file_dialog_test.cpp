// CMDialog1 through Qt's dialog: the filter conversion, the properties that persist from one
// use to the next, Cancel, the default extension, no overwrite question, and a path without a
// CP932 form.
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include "app/texts.h"
#include "ui/qt/file_dialog.h"
#include "window_fixture.h"

namespace mokuren::testing {
namespace {

TEST(FileDialogFilter, PairsBecomeNameFiltersWithDosPatternsWidened) {
    struct Case {
        QString filter;
        QStringList expected;
    };
    const Case cases[] = {
        {QStringLiteral("Lhaﾌｧｲﾙ (*.LZH)|*.LZH|全てのﾌｧｲﾙ(*.*)|*.*|"),
         {QStringLiteral("Lhaﾌｧｲﾙ (*.LZH) (*.LZH)"), QStringLiteral("全てのﾌｧｲﾙ(*.*) (*)")}},
        {QStringLiteral("Texts|*.txt;*.doc|"), {QStringLiteral("Texts (*.txt *.doc)")}},
        {QStringLiteral("No trailing bar|*.A"), {QStringLiteral("No trailing bar (*.A)")}},
        {QStringLiteral("Only a description"), {QStringLiteral("Only a description (*)")}},
        {QString(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter.toStdString());
        EXPECT_EQ(qt::nameFiltersFromFilter(sjis(c.filter)), c.expected);
    }
}

class DialogTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        for (const char* name : {"a.lzh", "B.LZH", "c.txt"}) {
            QFile f(dir.filePath(QString::fromLatin1(name)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        folder = sjis(dir.path());
    }
    void TearDown() override {
        window.setDialogHook({});
        WindowTest::TearDown();
    }

    // Names the dialog's file view shows once the folder has been read.
    static QStringList shownNames(QFileDialog& d) {
        auto* view = d.findChild<QListView*>(QStringLiteral("listView"));
        QStringList names;
        if (!view) return names;
        if (!QTest::qWaitFor([&] { return view->model()->rowCount(view->rootIndex()) > 0; }, 20000))
            return names;
        for (int r = 0; r < view->model()->rowCount(view->rootIndex()); ++r)
            names << view->model()->index(r, 0, view->rootIndex()).data().toString();
        names.sort();
        return names;
    }

    // Types `name` into the dialog and presses the default button once the dialog runs.
    static void typeAndAccept(QFileDialog& d, const QString& name) {
        QMetaObject::invokeMethod(
            &d,
            [&d, name] {
                d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(name);
                QMetaObject::invokeMethod(&d, "accept", Qt::DirectConnection);
            },
            Qt::QueuedConnection);
    }

    QTemporaryDir dir;
    std::string folder;
};

TEST_F(DialogTest, OpenShowsTheFilterCaseInsensitivelyAndReturnsTheChosenPath) {
    CommonDialog& p = window.CMDialog1();
    p.filter = std::string(text::kOpenFilter);
    p.fileName = "*.LZH";
    p.dialogTitle = std::string(text::kOpenTitle);
    p.filterIndex = 1;
    p.flags = 6;
    p.cancelError = true;
    p.initDir = folder;
    QString title, selectedFilter, directory;
    QStringList names;
    window.setDialogHook([&](QFileDialog& d) {
        title = d.windowTitle();
        selectedFilter = d.selectedNameFilter();
        directory = d.directory().path();
        names = shownNames(d);
        typeAndAccept(d, QStringLiteral("a.lzh"));
    });
    ASSERT_EQ(window.showOpen(), 0);
    EXPECT_EQ(title, QStringLiteral("Lhaﾌｧｲﾙを読込み"));
    EXPECT_TRUE(selectedFilter.startsWith(QStringLiteral("UnLhaﾌｧｲﾙ (*.LZH)")));
    EXPECT_EQ(directory, dir.path());
    EXPECT_EQ(names, (QStringList{QStringLiteral("B.LZH"), QStringLiteral("a.lzh")}));
    EXPECT_EQ(p.fileName, folder + "/a.lzh");
}

TEST_F(DialogTest, PropertiesPersistBetweenUsesAndCancelKeepsTheFileName) {
    CommonDialog& p = window.CMDialog1();
    p.filter = std::string(text::kAddFilter);
    p.fileName = "*.LZH";
    p.defaultExt = "LZH";
    p.initDir = folder;
    p.dialogTitle = std::string(text::kAddTitle);
    p.filterIndex = 2;
    p.flags = 4;
    p.cancelError = true;

    // Cancel: the cancel error, and the file name as it was.
    window.setDialogHook(
        [](QFileDialog& d) { QMetaObject::invokeMethod(&d, "reject", Qt::QueuedConnection); });
    EXPECT_EQ(window.showSave(), kCancelError);
    EXPECT_EQ(p.fileName, "*.LZH");

    // A typed name without extension gets the default one; the second filter pair is shown.
    QString selectedFilter;
    window.setDialogHook([&](QFileDialog& d) {
        selectedFilter = d.selectedNameFilter();
        typeAndAccept(d, QStringLiteral("new"));
    });
    ASSERT_EQ(window.showSave(), 0);
    EXPECT_TRUE(selectedFilter.startsWith(QStringLiteral("全てのﾌｧｲﾙ(*.*)")));
    EXPECT_EQ(p.fileName, folder + "/new.LZH");

    // Only the title changes: folder, default extension and flags stay from before. An existing
    // file is taken without an overwrite question.
    p.dialogTitle = sjis(QStringLiteral("二度目"));
    QString title, directory;
    bool asked = false;
    window.setDialogHook([&](QFileDialog& d) {
        title = d.windowTitle();
        directory = d.directory().path();
        asked = !d.testOption(QFileDialog::DontConfirmOverwrite);
        typeAndAccept(d, QStringLiteral("B.LZH"));
    });
    ASSERT_EQ(window.showSave(), 0);
    EXPECT_EQ(title, QStringLiteral("二度目"));
    EXPECT_EQ(directory, dir.path());
    EXPECT_FALSE(asked);
    EXPECT_EQ(p.fileName, folder + "/B.LZH");
    EXPECT_EQ(p.defaultExt, "LZH");
}

// A typed name that ends in "/" names a folder (that may not exist yet): the chosen path keeps
// its separator, so that the folder rule takes that folder and not its parent.
TEST_F(DialogTest, ANameEndingInASeparatorMeansThatFolder) {
    CommonDialog& p = window.CMDialog1();
    p.filter = std::string(text::kAllFilesFilter);
    p.filterIndex = 1;
    p.flags = kFlagHideReadOnly;
    p.cancelError = true;
    struct Case {
        QString typed;
        std::string defaultExt;
        std::string chosen;
    };
    const Case cases[] = {
        {QStringLiteral("newdir/"), "", folder + "/newdir/"},
        {QString::fromStdString(folder) + QStringLiteral("/out/newdir/"), "",
         folder + "/out/newdir/"},
        {QStringLiteral("newdir//"), "", folder + "/newdir/"},
        {QStringLiteral("新しい/"), "LZH", folder + sjis(QStringLiteral("/新しい/"))},
        {QStringLiteral("plain"), "", folder + "/plain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        p.initDir = folder;
        p.fileName = "A.TXT";
        p.defaultExt = c.defaultExt;
        window.setDialogHook([&](QFileDialog& d) { typeAndAccept(d, c.typed); });
        ASSERT_EQ(window.showSave(), 0);
        EXPECT_EQ(p.fileName, c.chosen);
    }
    window.setDialogHook({});
}

// An existing folder typed with "/" is chosen as a new one is: typed with the keyboard, Save
// stays enabled and Enter closes the dialog with that folder (Qt's own dialog would open it).
TEST_F(DialogTest, AnExistingFolderTypedWithASeparatorIsChosenByEnter) {
    ASSERT_TRUE(QDir(QString::fromStdString(folder)).mkpath(QStringLiteral("dmgout/inner")));
    CommonDialog& p = window.CMDialog1();
    p.filter = std::string(text::kAllFilesFilter);
    p.filterIndex = 1;
    p.flags = kFlagHideReadOnly;
    p.cancelError = true;
    for (const QString& typed :
         {QStringLiteral("dmgout/"), QString::fromStdString(folder) + QStringLiteral("/dmgout/")}) {
        SCOPED_TRACE(typed.toStdString());
        p.initDir = folder;
        p.fileName = "A.TXT";
        bool saveEnabled = false;
        window.setDialogHook([&](QFileDialog& d) {
            QMetaObject::invokeMethod(
                &d,
                [&d, &saveEnabled, typed] {
                    auto* edit = d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                    edit->clear();
                    QTest::keyClicks(edit, typed);
                    QTest::qWait(50);  // the dialog's own updates, then ours
                    auto* box = d.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
                    saveEnabled = box->button(QDialogButtonBox::Save)->isEnabled();
                    QTest::keyClick(edit, Qt::Key_Return);
                    // Still open: a failed test must not hang.
                    QTimer::singleShot(500, &d, [&d] { d.reject(); });
                },
                Qt::QueuedConnection);
        });
        ASSERT_EQ(window.showSave(), 0);
        EXPECT_TRUE(saveEnabled);
        EXPECT_EQ(p.fileName, folder + "/dmgout/");
    }
    window.setDialogHook({});
}

// The dialog opens wide enough that its size and date columns show a large size and a date
// in full, beside a name column, in the window's font.
TEST_F(DialogTest, TheDetailColumnsShowSizesAndDatesInFull) {
    CommonDialog& p = window.CMDialog1();
    p.initDir = folder;
    p.fileName = "A.TXT";
    p.cancelError = true;
    int sizeColumn = 0, dateColumn = 0, sizeText = 0, dateText = 0, nameColumn = 0;
    QSize dialogSize, screenSize;
    window.setDialogHook([&](QFileDialog& d) {
        QMetaObject::invokeMethod(
            &d,
            [&] {
                auto* view = d.findChild<QTreeView*>(QStringLiteral("treeView"));
                ASSERT_NE(view, nullptr);
                const QFontMetrics m(view->font());
                const QLocale locale;
                sizeText = m.horizontalAdvance(locale.formattedDataSize(999'990'000));
                dateText = m.horizontalAdvance(locale.toString(
                    QDateTime(QDate(2026, 12, 28), QTime(23, 59)), QLocale::ShortFormat));
                nameColumn = view->header()->sectionSize(0);
                sizeColumn = view->header()->sectionSize(1);
                dateColumn =
                    view->header()->sectionViewportPosition(3) >= 0 &&
                            view->header()->sectionViewportPosition(3) < view->viewport()->width()
                        ? view->viewport()->width() - view->header()->sectionViewportPosition(3)
                        : 0;
                dialogSize = d.size();
                screenSize = d.screen()->availableSize();
                d.reject();
            },
            Qt::QueuedConnection);
    });
    EXPECT_EQ(window.showSave(), kCancelError);
    window.setDialogHook({});
    EXPECT_GE(sizeColumn, sizeText + 8);
    EXPECT_GE(dateColumn, dateText + 8);
    EXPECT_GE(nameColumn, sizeText);
    EXPECT_LE(dialogSize.width(), screenSize.width());
    EXPECT_LE(dialogSize.height(), screenSize.height());
}

// Once the folder is read, the type column holds every type shown ("LHA archive" and the like)
// and the dialog grows with it, so the date column still shows.
TEST_F(DialogTest, TheTypeColumnHoldsTheTypesShown) {
    CommonDialog& p = window.CMDialog1();
    p.initDir = folder;
    p.fileName = "A.TXT";
    p.cancelError = true;
    int typeColumn = 0, widestType = 0, dateEnd = 0, viewportWidth = 0;
    bool loaded = false;
    window.setDialogHook([&](QFileDialog& d) {
        QMetaObject::invokeMethod(
            &d,
            [&] {
                auto* view = d.findChild<QTreeView*>(QStringLiteral("treeView"));
                if (view != nullptr) {
                    const QModelIndex root = view->rootIndex();
                    loaded =
                        QTest::qWaitFor([&] { return view->model()->rowCount(root) >= 3; }, 20000);
                    QTest::qWait(200);  // the folder's "loaded" signal follows its rows
                    const QFontMetrics m(view->font());
                    for (int r = 0; r < view->model()->rowCount(root); ++r) {
                        const QString type = view->model()->index(r, 2, root).data().toString();
                        widestType = std::max(widestType, m.horizontalAdvance(type));
                    }
                    typeColumn = view->header()->sectionSize(2);
                    dateEnd =
                        view->header()->sectionViewportPosition(3) +
                        m.horizontalAdvance(QLocale().toString(
                            QDateTime(QDate(2026, 12, 28), QTime(23, 59)), QLocale::ShortFormat));
                    viewportWidth = view->viewport()->width();
                }
                d.reject();
            },
            Qt::QueuedConnection);
    });
    EXPECT_EQ(window.showSave(), kCancelError);
    window.setDialogHook({});
    EXPECT_TRUE(loaded);
    EXPECT_GT(widestType, 0);
    EXPECT_GE(typeColumn, widestType) << "viewport " << viewportWidth;
    EXPECT_LE(dateEnd, viewportWidth);
}

// A name CP932 cannot hold comes back as the program's exact text, which leads to that name.
TEST_F(DialogTest, APathOutsideCp932ComesBackAsExactText) {
    CommonDialog& p = window.CMDialog1();
    p.initDir = folder;
    p.fileName = "keep.lzh";
    p.cancelError = true;
    window.setDialogHook([&](QFileDialog& d) { typeAndAccept(d, QStringLiteral("雪☃.lzh")); });
    ASSERT_EQ(window.showSave(), 0);
    EXPECT_EQ(p.fileName, folder + "/" + sjis(QStringLiteral("雪")) + "\\u{2603}.lzh");
    EXPECT_EQ(qt::toSystemPath(p.fileName), QDir(dir.path()).filePath(QStringLiteral("雪☃.lzh")));
}

}  // namespace
}  // namespace mokuren::testing
