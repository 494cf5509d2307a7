// The program's own text viewer: one read-only text file in the window font's family.
#pragma once

#include <QMainWindow>
#include <QString>

class QPlainTextEdit;

namespace mokuren::viewer {

class ViewerWindow final : public QMainWindow {
  public:
    explicit ViewerWindow(QWidget* parent = nullptr);

    // Reads and shows `path`; on failure shows why in the window and returns false.
    bool openFile(const QString& path);

    QString shownText() const;

    // Files larger than this are shown up to it, with a note.
    static constexpr qint64 kMaxBytes = 64 * 1024 * 1024;

  private:
    QPlainTextEdit* text_;
};

}  // namespace mokuren::viewer
