// The viewer's window: title names the file and the encoding it was read in.
#include "ui/qt/viewer/viewer_window.h"

#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include <functional>
#include <string_view>

#include "ui/qt/icon/app_icon.h"
#include "ui/qt/viewer/text_decoding.h"

namespace mokuren::viewer {

namespace {

// The find box: Enter finds the next match, Shift+Enter the one before, Escape closes the bar
// (and not the window).
class FindBox final : public QLineEdit {
  public:
    using QLineEdit::QLineEdit;
    // Both callbacks are set by the window after construction and are checked before each call, so
    // a box without them just swallows the keys.
    std::function<void(bool backwards)> onFind;
    std::function<void()> onClose;

  protected:
    bool event(QEvent* event) override {
        // Escape here closes the bar: the window's Escape (close) must not take it first.
        if (event->type() == QEvent::ShortcutOverride &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            // Once the override is accepted, Qt delivers Escape as an ordinary key press, which
            // keyPressEvent below turns into onClose.
            event->accept();
            return true;
        }
        return QLineEdit::event(event);
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            // Key_Return is the main key and Key_Enter the keypad's. Returning without the base
            // class means QLineEdit emits no returnPressed for them.
            if (onFind) onFind((event->modifiers() & Qt::ShiftModifier) != 0);
            return;
        }
        if (event->key() == Qt::Key_Escape) {
            if (onClose) onClose();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }
};

}  // namespace

ViewerWindow::ViewerWindow(QWidget* parent)
    : QMainWindow(parent), text_(new QPlainTextEdit(this)), findBar_(new QWidget(this)) {
    setWindowIcon(qt::appIcon());
    text_->setReadOnly(true);
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Must follow setReadOnly, which resets the interaction flags; the keyboard flag lets the
    // cursor be moved and text selected without a mouse.
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Old read-me files are laid out for a fixed pitch with double-width Japanese characters.
    QFont font(QStringLiteral("IPAGothic"));
    // Replaces the family given to the constructor. Qt tries these in order, so the system's fixed
    // font comes last.
    font.setFamilies({QStringLiteral("ＭＳ ゴシック"), QStringLiteral("IPAGothic"),
                      QStringLiteral("TakaoGothic"), QStringLiteral("VL Gothic"),
                      QStringLiteral("Noto Sans Mono CJK JP"),
                      QFontDatabase::systemFont(QFontDatabase::FixedFont).family()});
    font.setPointSize(10);
    text_->setFont(font);

    auto* box = new FindBox(findBar_);
    // The member has the base type QLineEdit, so the callbacks are set through the local pointer.
    findBox_ = box;
    box->setObjectName(QStringLiteral("findBox"));
    box->onFind = [this](bool backwards) { findNext(backwards); };
    box->onClose = [this] { hideFindBar(); };
    auto* barLayout = new QHBoxLayout(findBar_);
    barLayout->setContentsMargins(4, 2, 4, 2);
    barLayout->addWidget(new QLabel(QStringLiteral("検索:"), findBar_));
    barLayout->addWidget(box, 1);
    findBar_->hide();
    auto* client = new QWidget(this);
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(text_, 1);
    layout->addWidget(findBar_);
    // The layouts have already made the text and the find bar children of this widget, and the
    // window now owns it.
    setCentralWidget(client);

    QMenu* file = menuBar()->addMenu(QStringLiteral("ﾌｧｲﾙ(&F)"));
    QAction* close = file->addAction(QStringLiteral("閉じる(&C)"), this, &QWidget::close);
    close->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::Key_Escape)});
    QMenu* edit = menuBar()->addMenu(QStringLiteral("編集(&E)"));
    edit->addAction(QStringLiteral("コピー(&C)"), text_, &QPlainTextEdit::copy);
    edit->addAction(QStringLiteral("全て選択(&A)"), text_, &QPlainTextEdit::selectAll);
    QAction* find = edit->addAction(QStringLiteral("検索(&F)"), this, [this] { showFindBar(); });
    find->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    // The box keeps its text while the bar is hidden, so F3 repeats the last search without
    // opening the bar.
    QAction* again = edit->addAction(QStringLiteral("次を検索(&N)"), this, [this] {
        if (findBox_->text().isEmpty())
            showFindBar();
        else
            findNext();
    });
    again->setShortcut(QKeySequence(Qt::Key_F3));
    resize(640, 480);
    setWindowTitle(QStringLiteral("Mokuren テキスト表示"));
}

bool ViewerWindow::openFile(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // Both values go into one arg call, so a "%2" inside the path is not taken for a
        // placeholder.
        text_->setPlainText(
            QStringLiteral("ファイルを開けません: %1\n%2").arg(path, file.errorString()));
        setWindowTitle(QStringLiteral("%1 - Mokuren テキスト表示").arg(name));
        return false;
    }
    // A file of exactly kMaxBytes (67108864 bytes) is shown whole and without the note.
    const bool cut = file.size() > kMaxBytes;
    const QByteArray bytes = file.read(kMaxBytes);
    // The view only points into `bytes`, which must stay alive and unchanged during the call.
    const DecodedText decoded = decodeJapaneseText(
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    QString text = decoded.text;
    if (cut)
        text += QStringLiteral("\n\n(ファイルが大きいため、先頭の %1 バイトだけを表示しています)")
                    .arg(kMaxBytes);
    text_->setPlainText(text);
    QString title =
        QStringLiteral("%1 [%2] - Mokuren テキスト表示").arg(name, encodingName(decoded.encoding));
    setWindowTitle(title);
    return true;
}

// Read back from the widget, so it includes the note on a cut file, or the error message after a
// failed open.
QString ViewerWindow::shownText() const {
    return text_->toPlainText();
}

void ViewerWindow::showFindBar() {
    // What is selected is what the user most likely looks for.
    const QString selected = text_->textCursor().selectedText();
    // Qt marks line breaks in a selection with U+2029. A selection over several lines does not fit
    // the one-line box, so the earlier search text stays.
    if (!selected.isEmpty() && !selected.contains(QChar::ParagraphSeparator))
        findBox_->setText(selected);
    findBar_->show();
    findBox_->selectAll();
    findBox_->setFocus();
}

void ViewerWindow::hideFindBar() {
    findBar_->hide();
    // With the focus back in the text, the next Escape closes the window.
    text_->setFocus();
}

// Searches from the widget's cursor, ignoring case, and selects the match. A forward search starts
// behind the current selection and a backward one before it, so repeated calls move on.
bool ViewerWindow::findNext(bool backwards) {
    const QString wanted = findBox_->text();
    if (wanted.isEmpty()) return false;
    const QTextDocument::FindFlags flags =
        backwards ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    if (text_->find(wanted, flags)) return true;
    // From the other end, once.
    const QTextCursor kept = text_->textCursor();
    QTextCursor from(text_->document());
    from.movePosition(backwards ? QTextCursor::End : QTextCursor::Start);
    // The widget's find starts at its own cursor, so that cursor has to move. In "abc x abc" with
    // the second "abc" selected, the forward search fails, restarts at position 0 and selects the
    // first.
    text_->setTextCursor(from);
    if (text_->find(wanted, flags)) return true;
    // A failed search leaves the user's cursor and selection as they were.
    text_->setTextCursor(kept);
    return false;
}

}  // namespace mokuren::viewer
