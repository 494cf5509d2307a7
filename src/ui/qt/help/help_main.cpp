// mokuren-help [--context N | --keyword [WORD]] FILE: the program's help window. FILE is a name
// looked up in the data folders, or a path.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>

#include "ui/qt/help/help_document.h"
#include "ui/qt/help/help_window.h"
#include "ui/qt/qt_japanese.h"

namespace {

int fail(const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Mokuren ヘルプ"), text, QMessageBox::Ok);
    box.exec();
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("mokuren-help"));
    mokuren::qt::installQtJapanese();
    QStringList args = QApplication::arguments().mid(1);

    int context = 0;
    bool keyword = false;
    QString word;
    QString file;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QStringLiteral("--context") && i + 1 < args.size()) {
            context = args[++i].toInt();
        } else if (args[i] == QStringLiteral("--keyword")) {
            keyword = true;
            if (i + 2 < args.size()) word = args[++i];
        } else {
            file = args[i];
        }
    }
    if (file.isEmpty()) return fail(QStringLiteral("使い方: mokuren-help [--context 番号 | --keyword [語]] ファイル"));

    QString path;
    if (file.contains(u'/')) {
        path = file;
    } else {
        for (const QString& p : mokuren::help::helpSearchPaths(file, QApplication::applicationDirPath())) {
            if (QFileInfo(p).isFile()) {
                path = p;
                break;
            }
        }
    }
    QFile f(path);
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly)) {
        return fail(QStringLiteral("ヘルプファイル %1 が見つかりません。").arg(file));
    }
    QString error;
    auto doc = mokuren::help::HelpDocument::parse(QString::fromUtf8(f.readAll()), &error);
    if (!doc) return fail(QStringLiteral("ヘルプファイル %1 を読めません (%2)。").arg(path, error));

    mokuren::help::HelpWindow window(std::move(*doc));
    if (keyword) {
        window.showKeywordSearch(word);
    } else {
        window.showContext(context);
    }
    window.show();
    return app.exec();
}
