// The help file and window: the shipped file parses, has the introduction at context 99 and no
// dangling link; the keyword search filters; WinHelp calls map to the help window's arguments.
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QTextBrowser>

#include <QTest>

#include <gtest/gtest.h>

#include "app/platform_port.h"
#include "ui/qt/help/help_document.h"
#include "ui/qt/help/help_window.h"
#include "ui/qt/help_launcher.h"

namespace mokuren::help {
namespace {

// Uses EXPECT because gtest's ASSERT macros can't be used in a function that returns a value. If
// parsing fails, the caller gets an empty document, so the test goes on to its own checks instead
// of dereferencing an empty optional.
HelpDocument shippedHelp() {
    QFile f(QStringLiteral(MOKUREN_HELP_FILE));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    QString error;
    auto doc = HelpDocument::parse(QString::fromUtf8(f.readAll()), &error);
    EXPECT_TRUE(doc.has_value()) << error.toStdString();
    return doc ? *doc : HelpDocument{};
}

TEST(HelpFile, HasTheIntroductionEveryCommandAndNoDanglingLink) {
    const HelpDocument doc = shippedHelp();
    // Must be an ASSERT, since the next line dereferences the pointer.
    ASSERT_NE(doc.byContext(99), nullptr);
    EXPECT_EQ(doc.byContext(99)->title, QStringLiteral("初めに"));
    for (const char* id :
         {"open", "extract", "extractall", "delete", "read", "sfx", "exit", "selectall", "copy",
          "popup", "columns", "keywordsearch", "version", "pack"}) {
        SCOPED_TRACE(id);
        const Topic* t = doc.byId(QString::fromLatin1(id));
        ASSERT_NE(t, nullptr);
        EXPECT_FALSE(t->keywords.isEmpty());
        EXPECT_FALSE(t->html.trimmed().isEmpty());
    }
    // Group 1 is the text between the quotes, so href="columns" yields columns. Each target is
    // looked up as a topic id, which means a web address or a #fragment in the shipped pages would
    // fail here too.
    static const QRegularExpression link(QStringLiteral("href=\"([^\"]+)\""));
    for (const Topic& t : doc.topics()) {
        for (auto it = link.globalMatch(t.html); it.hasNext();) {
            const QString target = it.next().captured(1);
            EXPECT_NE(doc.byId(target), nullptr)
                << t.id.toStdString() << " -> " << target.toStdString();
        }
    }
}

TEST(HelpFile, MalformedTextIsRefusedWithAReason) {
    QString error;
    EXPECT_FALSE(HelpDocument::parse(QStringLiteral("# nothing but a comment\n"), &error));
    EXPECT_FALSE(error.isEmpty());
    // The context field holds x where a number such as 99 belongs, so the header is refused even
    // though a body follows.
    EXPECT_FALSE(HelpDocument::parse(QStringLiteral("[topic x intro]\n\nbody\n"), &error));
    // Windows line ends throughout: the body must come out with a plain \n and no \r. The keywords
    // are written "b; a", so finding a at index 0 shows that the index is sorted rather than kept
    // in file order.
    const auto doc = HelpDocument::parse(
        QStringLiteral("[topic 99 a]\r\ntitle: T\r\nkeywords: b; a\r\n\r\n<p>x</p>\r\n"));
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->byContext(99)->html, QStringLiteral("<p>x</p>\n"));
    ASSERT_EQ(doc->keywordIndex().size(), 2u);
    EXPECT_EQ(doc->keywordIndex()[0].keyword, QStringLiteral("a"));
}

TEST(HelpWindow, ContextOpensItsTopicAndTheKeywordSearchFilters) {
    HelpWindow w(shippedHelp());
    EXPECT_TRUE(w.showContext(99));
    EXPECT_EQ(w.currentTopicId(), QStringLiteral("intro"));
    EXPECT_FALSE(w.showContext(12345));

    w.showKeywordSearch();
    EXPECT_GT(w.keywordList().count(), 20);
    w.searchField().setText(QStringLiteral("削除"));
    // Without at least one match the loop below would pass without checking anything. No events
    // are processed after setText, so the list has to be filtered by the time that call returns.
    ASSERT_GE(w.keywordList().count(), 1);
    for (int i = 0; i < w.keywordList().count(); ++i)
        EXPECT_TRUE(w.keywordList().item(i)->text().contains(QStringLiteral("削除")));
    // Emitting the signal stands in for pressing Enter, so the window need not be shown or have
    // focus.
    Q_EMIT w.searchField().returnPressed();
    EXPECT_EQ(w.currentTopicId(), QStringLiteral("delete"));
    // A link in a page opens its topic.
    Q_EMIT w.page().anchorClicked(QUrl(QStringLiteral("columns")));
    EXPECT_EQ(w.currentTopicId(), QStringLiteral("columns"));
}

// Alt+K (the keyword tab's access key) puts the cursor in the keyword box, also from the
// contents; Alt+C goes back to the contents.
TEST(HelpWindow, AltKPutsTheCursorInTheKeywordBox) {
    HelpWindow w(shippedHelp());
    w.showContext(99);
    w.show();
    w.activateWindow();
    // Keyboard focus goes only to a widget in the active window, so the key checks below have to
    // wait for activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QTest::keyClick(&w, Qt::Key_K, Qt::AltModifier);
    QTRY_VERIFY(w.searchField().hasFocus());
    QTest::keyClicks(&w.searchField(), QStringLiteral("del"));
    EXPECT_EQ(w.searchField().text(), QStringLiteral("del"));
    QTest::keyClick(&w, Qt::Key_C, Qt::AltModifier);
    // Checking visibility as well as focus shows that the tab really changed, not just that the
    // cursor left the box.
    QTRY_VERIFY(!w.searchField().hasFocus() && !w.searchField().isVisible());
}

TEST(HelpLauncher, WinHelpCommandsMapToTheHelpWindowsArguments) {
    EXPECT_EQ(qt::helpArguments("MKR9708.hlp", kHelpContext, 99),
              (QStringList{QStringLiteral("--context"), QStringLiteral("99"),
                           QStringLiteral("MKR9708.hlp")}));
    // The keyword form carries no number: the 0 passed as data doesn't appear in the arguments.
    EXPECT_EQ(qt::helpArguments("MKR9708.hlp", kHelpPartialKey, 0),
              (QStringList{QStringLiteral("--keyword"), QStringLiteral("MKR9708.hlp")}));
    EXPECT_EQ(qt::helpArguments("MKR9708.hlp", 2, 0), std::nullopt);  // closing help shows nothing
}

TEST(HelpSearch, TheProgramsOwnCopyComesFirst) {
    const QStringList paths =
        helpSearchPaths(QStringLiteral("MKR9708.hlp"), QStringLiteral("/opt/mk/bin"));
    // Two entries are needed for first and last to be different paths. The first swaps the program
    // folder's bin for share/mokuren beside it, and the last is the program folder itself; entries
    // between them are not checked.
    ASSERT_GE(paths.size(), 2);
    EXPECT_EQ(paths.first(), QStringLiteral("/opt/mk/share/mokuren/MKR9708.hlp"));
    EXPECT_EQ(paths.last(), QStringLiteral("/opt/mk/bin/MKR9708.hlp"));
}

}  // namespace
}  // namespace mokuren::help
