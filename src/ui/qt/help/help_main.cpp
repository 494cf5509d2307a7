// mokuren-help [--context N | --keyword [WORD]] FILE: the program's help window. FILE is a name
// looked up in the data folders, or a path. Like the help engine it stands in for, it keeps one
// window: a second start hands its request to the running one and ends.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMessageBox>
#include <QStandardPaths>

#include <memory>

#include "ui/qt/help/help_document.h"
#include "ui/qt/help/help_window.h"
#include "ui/qt/qt_japanese.h"

namespace {

// Runs the help window as a single instance. The arguments are parsed into a request, which is
// first offered to a running instance over a local socket; if one answers, this process ends
// there. Otherwise it finds and parses the help file, shows the window and listens on the same
// socket name. Requests that arrive later go through the same parsing and display steps as the
// first one.
struct Request {
    int context = 0;
    bool keyword = false;
    QString word;
    QString file;
};

Request parseRequest(const QStringList& args) {
    Request r;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QStringLiteral("--context") && i + 1 < args.size()) {
            r.context = args[++i].toInt();
        } else if (args[i] == QStringLiteral("--keyword")) {
            r.keyword = true;
            // The word is taken only if another argument follows it, since the last one is the
            // file. "--keyword zip a.hlp" gives the word "zip"; "--keyword a.hlp" leaves the word
            // empty and a.hlp becomes the file.
            if (i + 2 < args.size()) r.word = args[++i];
        } else {
            r.file = args[i];
        }
    }
    return r;
}

void show(mokuren::help::HelpWindow& window, const Request& r) {
    if (r.keyword) {
        window.showKeywordSearch(r.word);
    } else {
        window.showContext(r.context);
    }
    // The window may already be open behind others when a later request arrives, so it is raised
    // and activated as well as shown.
    window.show();
    window.raise();
    window.activateWindow();
}

int fail(const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Mokuren ヘルプ"), text, QMessageBox::Ok);
    box.exec();
    return 1;
}

// The running help window's address: in the user's private runtime folder where there is one.
QString serverName() {
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? QStringLiteral("mokuren-help")
                             : QDir(runtime).filePath(QStringLiteral("mokuren-help"));
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("mokuren-help"));
    mokuren::qt::installQtJapanese();
    const QStringList args = QApplication::arguments().mid(1);
    const Request request = parseRequest(args);
    if (request.file.isEmpty())
        return fail(
            QStringLiteral("使い方: mokuren-help [--context 番号 | --keyword [語]] ファイル"));

    {
        // No event loop runs yet, hence the blocking waits of up to a second each. The arguments
        // travel as UTF-8, one per line, and closing the connection marks the end of the request.
        QLocalSocket running;
        running.connectToServer(serverName());
        if (running.waitForConnected(1000)) {
            running.write(args.join(u'\n').toUtf8());
            running.flush();
            running.waitForBytesWritten(1000);
            running.disconnectFromServer();
            return 0;
        }
    }

    QString path;
    // A name with a slash is used as it stands; a bare name takes the first search path that is an
    // existing file.
    if (request.file.contains(u'/')) {
        path = request.file;
    } else {
        for (const QString& p :
             mokuren::help::helpSearchPaths(request.file, QApplication::applicationDirPath())) {
            if (QFileInfo(p).isFile()) {
                path = p;
                break;
            }
        }
    }
    QFile f(path);
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly)) {
        return fail(QStringLiteral("ヘルプファイル %1 が見つかりません。").arg(request.file));
    }
    QString error;
    auto doc = mokuren::help::HelpDocument::parse(QString::fromUtf8(f.readAll()), &error);
    if (!doc) return fail(QStringLiteral("ヘルプファイル %1 を読めません (%2)。").arg(path, error));

    mokuren::help::HelpWindow window(std::move(*doc));
    show(window, request);

    // Later requests come from further starts; only this user may connect.
    QLocalServer server;
    server.setSocketOptions(QLocalServer::UserAccessOption);
    // A socket file left by a crashed instance would make listen fail on Unix. Removing it comes
    // after the connection attempt above, which found no instance answering. If listen still
    // fails, this window works but receives no later requests.
    QLocalServer::removeServer(serverName());
    if (server.listen(serverName())) {
        QObject::connect(&server, &QLocalServer::newConnection, [&] {
            while (QLocalSocket* client = server.nextPendingConnection()) {
                // Both handlers share this buffer, because a request may arrive in pieces. It is
                // decoded only when complete, so no UTF-8 character is cut between two pieces.
                auto received = std::make_shared<QByteArray>();
                QObject::connect(client, &QLocalSocket::readyRead, client,
                                 [client, received] { *received += client->readAll(); });
                QObject::connect(
                    client, &QLocalSocket::disconnected, client, [client, received, &window] {
                        *received += client->readAll();
                        show(window, parseRequest(QString::fromUtf8(*received).split(u'\n')));
                        // The socket is still emitting its signal here, so its deletion waits for
                        // the event loop.
                        client->deleteLater();
                    });
            }
        });
    }
    return app.exec();
}
