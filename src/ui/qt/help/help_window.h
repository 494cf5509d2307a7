// The help window: contents and keyword index on the left, the topic on the right.
#pragma once

#include <QMainWindow>

#include "ui/qt/help/help_document.h"

class QLineEdit;
class QListWidget;
class QTabWidget;
class QTextBrowser;

namespace mokuren::help {

class HelpWindow final : public QMainWindow {
  public:
    explicit HelpWindow(HelpDocument document, QWidget* parent = nullptr);

    // Shows the topic with this context number; false (and a note in the page) when none has it.
    bool showContext(int context);
    bool showTopic(const QString& id);
    // The keyword index with the search field focused, the keyword preselected.
    void showKeywordSearch(const QString& keyword = {});

    QString currentTopicId() const { return currentId_; }
    QLineEdit& searchField() { return *search_; }
    QListWidget& keywordList() { return *keywords_; }
    QTextBrowser& page() { return *page_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void fillKeywords(const QString& filter);
    void openSelectedKeyword();

    HelpDocument doc_;
    std::vector<KeywordEntry> index_;
    QTabWidget* tabs_;
    QListWidget* contents_;
    QLineEdit* search_;
    QListWidget* keywords_;
    QTextBrowser* page_;
    QString currentId_;
};

}  // namespace mokuren::help
