// The program's own text viewer: one read-only text file in the window font's family.
#pragma once

#include <QMainWindow>
#include <QString>

class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace mokuren::viewer {

class ViewerWindow final : public QMainWindow {
  public:
    explicit ViewerWindow(QWidget* parent = nullptr);

    // Reads and shows `path`; on failure shows why in the window and returns false.
    bool openFile(const QString& path);

    QString shownText() const;

    // The find bar (Ctrl+F): its text box, and the search from the cursor for its text, forwards
    // or backwards, wrapping round once; false when the text is nowhere.
    QLineEdit& findBox() { return *findBox_; }
    bool findNext(bool backwards = false);
    QPlainTextEdit& textView() { return *text_; }

    // Files larger than this are shown up to it, with a note.
    static constexpr qint64 kMaxBytes = 64 * 1024 * 1024;

  private:
    void showFindBar();
    void hideFindBar();

    QPlainTextEdit* text_;
    QWidget* findBar_;
    QLineEdit* findBox_;
};

}  // namespace mokuren::viewer
