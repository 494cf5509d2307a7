// Parsing the help file and finding it in the data folders.
#include "ui/qt/help/help_document.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>

namespace mokuren::help {

namespace {

// Turns the help text into topics in one pass over its lines and answers lookups on them by
// context number, id or keyword. The parser gathers body lines until the next topic line or the
// end of the text, then joins them into that topic's HTML. The topics stay in file order, and the
// lookups rely on it: the first match wins. The search paths are built separately, for the caller
// to try in order.
bool isWide(QChar c) {
    return c.unicode() >= 0x2E80;  // CJK, kana, full-width forms
}

// HTML makes a line break a space, which does not belong between two Japanese characters: such
// lines are joined directly.
QString joinLines(const QStringList& lines) {
    // A line ending in "ヘル" followed by "プ" gives "ヘルプ", while "LHA" followed by "プ" keeps the
    // newline. An empty line on either side also keeps it.
    QString html;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            const QString& prev = lines[i - 1];
            const QString& next = lines[i];
            const bool glue =
                !prev.isEmpty() && !next.isEmpty() && isWide(prev.back()) && isWide(next.front());
            if (!glue) html += u'\n';
        }
        html += lines[i];
    }
    return html;
}

}  // namespace

std::optional<HelpDocument> HelpDocument::parse(const QString& text, QString* error) {
    static const QRegularExpression topicLine(
        QStringLiteral("^\\[topic\\s+(\\d+)\\s+([A-Za-z0-9_-]+)\\]\\s*$"));
    HelpDocument doc;
    Topic* current = nullptr;
    bool inHeader = false;
    QStringList body;
    // Stores the gathered body in the topic being left. It must run before the next push_back,
    // which may move the vector's elements and leave current dangling, and once more after the
    // loop for the last topic.
    const auto finish = [&] {
        if (current) current->html = joinLines(body);
        body.clear();
    };
    const QStringList lines = text.split(u'\n');
    for (qsizetype n = 0; n < lines.size(); ++n) {
        QString line = lines[n];
        // With CRLF text a remaining carriage return would be the last character, so joinLines
        // would not see two wide characters meeting.
        if (line.endsWith(u'\r')) line.chop(1);
        // Checked before the header and body states, so a body line that starts this way also
        // begins a topic or, if malformed, fails the whole parse.
        if (line.startsWith(QStringLiteral("[topic"))) {
            const auto m = topicLine.match(line);
            if (!m.hasMatch()) {
                if (error) *error = QStringLiteral("line %1: bad topic line").arg(n + 1);
                return std::nullopt;
            }
            finish();
            Topic t;
            t.context = m.captured(1).toInt();
            t.id = m.captured(2);
            // The id stands in as the title until a title line replaces it.
            t.title = t.id;
            doc.topics_.push_back(t);
            current = &doc.topics_.back();
            inHeader = true;
            continue;
        }
        if (!current) continue;  // comments before the first topic
        if (inHeader) {
            if (line.trimmed().isEmpty()) {
                inHeader = false;
            } else if (line.startsWith(QStringLiteral("title:"))) {
                current->title = line.mid(6).trimmed();
            } else if (line.startsWith(QStringLiteral("keywords:"))) {
                for (const QString& k : line.mid(9).split(u';', Qt::SkipEmptyParts)) {
                    if (!k.trimmed().isEmpty()) current->keywords << k.trimmed();
                }
            }
            continue;
        }
        body << line;
    }
    finish();
    if (doc.topics_.empty()) {
        if (error) *error = QStringLiteral("no topic");
        return std::nullopt;
    }
    return doc;
}

const Topic* HelpDocument::byContext(int context) const {
    for (const Topic& t : topics_) {
        // Context 0 marks a topic without a number, so asking for 0 finds nothing.
        if (t.context == context && context != 0) return &t;
    }
    return nullptr;
}

const Topic* HelpDocument::byId(const QString& id) const {
    for (const Topic& t : topics_) {
        if (t.id == id) return &t;
    }
    return nullptr;
}

std::vector<KeywordEntry> HelpDocument::keywordIndex() const {
    std::vector<KeywordEntry> index;
    for (const Topic& t : topics_) {
        for (const QString& k : t.keywords) index.push_back({k, t.id});
    }
    // The stable sort keeps topics that share a keyword in file order.
    std::stable_sort(index.begin(), index.end(), [](const KeywordEntry& a, const KeywordEntry& b) {
        return QString::localeAwareCompare(a.keyword, b.keyword) < 0;
    });
    return index;
}

QStringList helpSearchPaths(const QString& fileName, const QString& applicationDir) {
    // The program's own copy first, so that a build tree never shows an installed older help.
    QStringList paths;
    // For /opt/m/bin this gives /opt/m/share/mokuren/NAME once cleaned.
    paths << QDir(applicationDir).filePath(QStringLiteral("../share/mokuren/") + fileName);
    for (const QString& dir :
         QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        paths << QDir(dir).filePath(QStringLiteral("mokuren/") + fileName);
    }
    paths << QDir(applicationDir).filePath(fileName);
    for (QString& p : paths) p = QDir::cleanPath(p);
    return paths;
}

}  // namespace mokuren::help
