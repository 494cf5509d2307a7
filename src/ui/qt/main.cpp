// mokuren: builds the system's services, the window and the program's handlers, wires them
// together and runs the window.
#include <QApplication>
#include <QDir>

#include <string>
#include <vector>

#include "app/form1.h"
#include "platform/posix_platform.h"
#include "ui/qt/cp932_text.h"
#include "ui/qt/help_launcher.h"
#include "ui/qt/main_window.h"
#include "ui/qt/qt_japanese.h"

int main(int argc, char** argv) {
    // Every argument is a file name for the program: Qt gets none of them to interpret.
    std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    int qtArgc = 1;
    char* qtArgv[] = {argc > 0 ? argv[0] : const_cast<char*>("mokuren"), nullptr};
    QApplication app(qtArgc, qtArgv);
    QApplication::setApplicationName(QStringLiteral("mokuren"));
    QApplication::setDesktopFileName(QStringLiteral("mokuren"));
    mokuren::qt::installQtJapanese();

    mokuren::PosixPlatform platform(std::move(arguments));
    mokuren::qt::MainWindow window;
    platform.setHelpEngine(mokuren::qt::makeHelpEngine(
        QDir(QApplication::applicationDirPath()).filePath(QStringLiteral("mokuren-help"))));
    mokuren::Form1 form(window, platform);
    window.attach(form);

    // A file name that has no CP932 form cannot reach the program's logic: say which.
    for (const std::string& name : platform.unconvertibleArguments()) {
        const QString text =
            QStringLiteral("このファイル名は Shift-JIS で表せないため使えません:\n%1")
                .arg(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
        window.messageBox(mokuren::qt::toCp932Marked(text));
    }

    form.Form_Load();
    window.show();
    const int rc = QApplication::exec();
    form.Form_Unload();
    platform.setArchiverProgress({});
    return rc;
}
