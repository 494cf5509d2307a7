// The help file MKR9708.hlp: topics in UTF-8 with a small header each.
//
//   [topic CONTEXT ID]          starts a topic; CONTEXT is its context number (0: none), ID its
//   title: TEXT                 link name; header lines follow up to the first empty line, then
//   keywords: A; B; C           the topic's HTML body up to the next "[topic" line.
//
// Lines starting with "#" before the first topic are comments. Links between topics are written
// <a href="ID">.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace mokuren::help {

struct Topic {
    int context = 0;
    QString id;
    QString title;
    QStringList keywords;
    QString html;
};

struct KeywordEntry {
    QString keyword;
    QString topicId;
};

class HelpDocument {
  public:
    // nullopt with `error` set when the text holds no topic or a malformed topic line.
    static std::optional<HelpDocument> parse(const QString& text, QString* error = nullptr);

    const std::vector<Topic>& topics() const { return topics_; }
    const Topic* byContext(int context) const;
    const Topic* byId(const QString& id) const;
    // Every keyword with its topic, sorted by keyword, duplicates kept (a keyword may name
    // several topics).
    std::vector<KeywordEntry> keywordIndex() const;

  private:
    std::vector<Topic> topics_;
};

// Where the help file is looked for, in order: the program's own share/mokuren beside its bin
// folder, the user's and the system's data folders (…/mokuren/NAME), the program's folder.
QStringList helpSearchPaths(const QString& fileName, const QString& applicationDir);

}  // namespace mokuren::help
