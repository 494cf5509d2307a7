// A stand-in for a file manager in the drag-and-drop test: one window whose upper half drags
// the files named on its command line (as file URLs, the way a file manager offers them) and
// whose lower half takes a drop of files, copies them into the folder given by --into at once
// (a file manager copies them the same way) and prints each copied path on stdout.
#include <QApplication>
#include <QDir>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>

#include <cstdio>

namespace {

bool copyTree(const QString& from, const QString& to) {
    const QFileInfo info(from);
    if (info.isDir()) {
        if (!QDir().mkpath(to)) return false;
        const QDir dir(from);
        bool all = true;
        for (const QString& name :
             dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
            all = copyTree(dir.filePath(name), QDir(to).filePath(name)) && all;
        return all;
    }
    return QFile::copy(from, to);
}

class Peer final : public QWidget {
  public:
    Peer(QStringList files, QString into) : files_(std::move(files)), into_(std::move(into)) {
        setAcceptDrops(true);
        setWindowTitle(QStringLiteral("dnd-peer"));
    }

  protected:
    void mousePressEvent(QMouseEvent* event) override { pressed_ = event->position().toPoint(); }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!(event->buttons() & Qt::LeftButton) || pressed_.y() >= height() / 2) return;
        if ((event->position().toPoint() - pressed_).manhattanLength() <
            QApplication::startDragDistance())
            return;
        QList<QUrl> urls;
        for (const QString& file : files_) urls.push_back(QUrl::fromLocalFile(file));
        auto* mime = new QMimeData;
        mime->setUrls(urls);
        auto* drag = new QDrag(this);
        drag->setMimeData(mime);
        const Qt::DropAction done = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
        std::printf("dragged %s\n", done == Qt::IgnoreAction ? "ignored" : "taken");
        std::fflush(stdout);
    }
    void dragEnterEvent(QDragEnterEvent* event) override {
        if (event->mimeData()->hasUrls() && event->position().y() >= height() / 2)
            event->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent* event) override {
        if (event->position().y() >= height() / 2) {
            event->acceptProposedAction();
        } else {
            event->ignore();
        }
    }
    void dropEvent(QDropEvent* event) override {
        for (const QUrl& url : event->mimeData()->urls()) {
            const QString from = url.toLocalFile();
            const QString to = QDir(into_).filePath(QFileInfo(from).fileName());
            std::printf("%s %s\n", copyTree(from, to) ? "copied" : "failed", qPrintable(from));
        }
        std::fflush(stdout);
        event->acceptProposedAction();
    }

  private:
    QStringList files_;
    QString into_;
    QPoint pressed_;
};

}  // namespace

// dnd_peer --into FOLDER [FILE...]: the window stands at 600,100, 300 by 300 pixels.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QStringList args = QApplication::arguments().mid(1);
    QString into;
    if (args.size() >= 2 && args[0] == QStringLiteral("--into")) {
        into = args[1];
        args = args.mid(2);
    }
    Peer peer(args, into);
    peer.setGeometry(600, 100, 300, 300);
    peer.show();
    std::printf("ready\n");
    std::fflush(stdout);
    return QApplication::exec();
}
