// The help window's panes and navigation.
#include "ui/qt/help/help_window.h"

#include <QEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "ui/qt/icon/app_icon.h"

namespace mokuren::help {
namespace {
// Fills the help window's two tabs from the parsed document and turns the user's choices into
// pages. List items carry their topic's ID under this role, so a click, Enter or the button ends
// in showTopic, as does a link in the page. showTopic keeps the page, the window title, currentId_
// and the contents row in step. The keyword index is built once; typing only refilters it into the
// list.
constexpr int kTopicRole = Qt::UserRole + 1;
}

// doc_ is declared before index_, so it is already filled when keywordIndex() runs; `document` has
// been moved from by then. The widgets start without a parent and pass to the window through the
// layout, tabs and splitter.
HelpWindow::HelpWindow(HelpDocument document, QWidget* parent)
    : QMainWindow(parent),
      doc_(std::move(document)),
      index_(doc_.keywordIndex()),
      tabs_(new QTabWidget),
      contents_(new QListWidget),
      search_(new QLineEdit),
      keywords_(new QListWidget),
      page_(new QTextBrowser) {
    setWindowTitle(QStringLiteral("Mokuren ヘルプ"));
    setWindowIcon(qt::appIcon());

    for (const Topic& t : doc_.topics()) {
        auto* item = new QListWidgetItem(t.title, contents_);
        item->setData(kTopicRole, t.id);
    }
    connect(contents_, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { showTopic(item->data(kTopicRole).toString()); });
    // A click may also count as an activation on some desktops; showing the same topic twice does
    // no harm.
    connect(contents_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { showTopic(item->data(kTopicRole).toString()); });

    auto* indexPane = new QWidget;
    auto* indexLayout = new QVBoxLayout(indexPane);
    search_->setPlaceholderText(QStringLiteral("キーワードを入力"));
    search_->setClearButtonEnabled(true);
    auto* showButton = new QPushButton(QStringLiteral("表示(&D)"));
    indexLayout->addWidget(search_);
    indexLayout->addWidget(keywords_);
    indexLayout->addWidget(showButton);
    connect(search_, &QLineEdit::textChanged, this,
            [this](const QString& text) { fillKeywords(text); });
    connect(search_, &QLineEdit::returnPressed, this, [this] { openSelectedKeyword(); });
    connect(keywords_, &QListWidget::itemActivated, this, [this] { openSelectedKeyword(); });
    connect(showButton, &QPushButton::clicked, this, [this] { openSelectedKeyword(); });

    tabs_->addTab(contents_, QStringLiteral("目次(&C)"));
    tabs_->addTab(indexPane, QStringLiteral("キーワード(&K)"));
    // A tab's access key (Alt+C, Alt+K) leaves the focus on the tab bar: the cursor goes where
    // the user will type or choose, the keyword box or the contents.
    tabs_->tabBar()->installEventFilter(this);

    // The browser must not load links itself: a target is a topic ID, not a file. "ID" and
    // "topic:ID" both give the path "ID"; other schemes are ignored.
    page_->setOpenLinks(false);
    connect(page_, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        if (url.scheme().isEmpty() || url.scheme() == QStringLiteral("topic"))
            showTopic(url.path());
    });

    auto* splitter = new QSplitter;
    splitter->addWidget(tabs_);
    splitter->addWidget(page_);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({220, 460});
    setCentralWidget(splitter);
    resize(680, 480);
    fillKeywords({});
}

bool HelpWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == tabs_->tabBar() && event->type() == QEvent::Shortcut) {
        // The filter runs before the tab bar handles the key, so currentIndex() is still the old
        // tab here. The zero timer reads it after the switch.
        QTimer::singleShot(0, this, [this] {
            if (tabs_->currentIndex() == 1) {
                search_->setFocus(Qt::ShortcutFocusReason);
                search_->selectAll();
            } else {
                contents_->setFocus(Qt::ShortcutFocusReason);
            }
        });
    }
    return QMainWindow::eventFilter(watched, event);
}

bool HelpWindow::showTopic(const QString& id) {
    const Topic* t = doc_.byId(id);
    // An unknown ID leaves the current page and title as they were.
    if (!t) return false;
    currentId_ = t->id;
    page_->setHtml(t->html);
    setWindowTitle(QStringLiteral("Mokuren ヘルプ - %1").arg(t->title));
    for (int i = 0; i < contents_->count(); ++i) {
        if (contents_->item(i)->data(kTopicRole).toString() == id) contents_->setCurrentRow(i);
    }
    return true;
}

bool HelpWindow::showContext(int context) {
    tabs_->setCurrentIndex(0);
    if (const Topic* t = doc_.byContext(context)) return showTopic(t->id);
    // With no current topic, a later showKeywordSearch replaces this note with the first topic.
    currentId_.clear();
    page_->setHtml(
        QStringLiteral("<p>このヘルプには番号 %1 のトピックがありません。</p>").arg(context));
    return false;
}

void HelpWindow::showKeywordSearch(const QString& keyword) {
    tabs_->setCurrentIndex(1);
    search_->setText(keyword);
    // setText signals only a changed text, so an unchanged keyword needs this call to reset the
    // list and its selected row.
    fillKeywords(keyword);
    search_->setFocus();
    if (currentId_.isEmpty() && !doc_.topics().empty()) showTopic(doc_.topics().front().id);
}

void HelpWindow::fillKeywords(const QString& filter) {
    keywords_->clear();
    const QString f = filter.trimmed();
    // Row of the first match that starts with the filter: for "zip", with "unzip" in row 0 and
    // "zip file" in row 1, row 1 is selected. Without one, row 0 is.
    int firstPrefix = -1;
    for (const KeywordEntry& e : index_) {
        if (!f.isEmpty() && !e.keyword.contains(f, Qt::CaseInsensitive)) continue;
        auto* item = new QListWidgetItem(e.keyword, keywords_);
        item->setData(kTopicRole, e.topicId);
        if (firstPrefix < 0 && !f.isEmpty() && e.keyword.startsWith(f, Qt::CaseInsensitive)) {
            firstPrefix = keywords_->count() - 1;
        }
    }
    if (keywords_->count() > 0) keywords_->setCurrentRow(firstPrefix >= 0 ? firstPrefix : 0);
}

void HelpWindow::openSelectedKeyword() {
    // Null when no keyword matches the filter; Enter then does nothing.
    if (QListWidgetItem* item = keywords_->currentItem())
        showTopic(item->data(kTopicRole).toString());
}

}  // namespace mokuren::help
