// The viewer's window: title names the file and the encoding it was read in.
#include "ui/qt/viewer/viewer_window.h"

#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QMenuBar>
#include <QPlainTextEdit>

#include <string_view>

#include "ui/qt/icon/app_icon.h"
#include "ui/qt/viewer/text_decoding.h"

namespace mokuren::viewer {

// Shows one file's text read-only, with the detected encoding in the title. The constructor builds
// the text widget, its font and the menus; openFile then reads up to kMaxBytes, has
// decodeJapaneseText pick the encoding, and replaces both text and title. A file that does not
// open leaves the error message in the same widget, so shownText returns that message then.
ViewerWindow::ViewerWindow(QWidget* parent) : QMainWindow(parent), text_(new QPlainTextEdit(this)) {
    setWindowIcon(qt::appIcon());
    text_->setReadOnly(true);
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Must follow setReadOnly, which sets these flags itself and would drop selection by keyboard.
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Old read-me files are laid out for a fixed pitch with double-width Japanese characters.
    QFont font(QStringLiteral("IPAGothic"));
    // Replaces the single family above: the first installed name wins, with the system's
    // fixed-pitch font as the last resort.
    font.setFamilies({QStringLiteral("ＭＳ ゴシック"), QStringLiteral("IPAGothic"),
                      QStringLiteral("TakaoGothic"), QStringLiteral("VL Gothic"),
                      QStringLiteral("Noto Sans Mono CJK JP"),
                      QFontDatabase::systemFont(QFontDatabase::FixedFont).family()});
    font.setPointSize(10);
    text_->setFont(font);
    setCentralWidget(text_);

    QMenu* file = menuBar()->addMenu(QStringLiteral("ﾌｧｲﾙ(&F)"));
    file->addAction(QStringLiteral("閉じる(&C)"), this, &QWidget::close);
    QMenu* edit = menuBar()->addMenu(QStringLiteral("編集(&E)"));
    edit->addAction(QStringLiteral("コピー(&C)"), text_, &QPlainTextEdit::copy);
    edit->addAction(QStringLiteral("全て選択(&A)"), text_, &QPlainTextEdit::selectAll);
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
    // A file of exactly kMaxBytes (67108864) is shown whole and gets no note.
    const bool cut = file.size() > kMaxBytes;
    const QByteArray bytes = file.read(kMaxBytes);
    const DecodedText decoded = decodeJapaneseText(
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    QString text = decoded.text;
    // Added after decoding, so the note has no part in the choice of encoding.
    if (cut)
        text += QStringLiteral("\n\n(ファイルが大きいため、先頭の %1 バイトだけを表示しています)")
                    .arg(kMaxBytes);
    text_->setPlainText(text);
    QString title =
        QStringLiteral("%1 [%2] - Mokuren テキスト表示").arg(name, encodingName(decoded.encoding));
    setWindowTitle(title);
    return true;
}

QString ViewerWindow::shownText() const {
    return text_->toPlainText();
}

}  // namespace mokuren::viewer
