// mokuren-viewer FILE: shows a text file, detecting CP932, EUC-JP, ISO-2022-JP and UTF-8.
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QStringList>

#include "ui/qt/qt_japanese.h"
#include "ui/qt/viewer/viewer_window.h"

// Shows the one file named on the command line. Any other number of arguments brings up a usage
// box and exit code 2; a file that fails to open still gets its window, which shows the reason.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("mokuren-viewer"));
    // Before the usage box, so that its button is translated too.
    mokuren::qt::installQtJapanese();
    const QStringList args = QApplication::arguments().mid(1);
    if (args.size() != 1) {
        QMessageBox::information(nullptr, QStringLiteral("MOKUREN"),
                                 QStringLiteral("使い方: mokuren-viewer ファイル名"));
        return 2;
    }
    mokuren::viewer::ViewerWindow window;
    window.openFile(args.first());
    window.show();
    return app.exec();
}
