// The progress of a long archiver call: entries and bytes done, drawn over the list while the
// call runs (the window only repaints meanwhile).
#pragma once

#include <QFrame>

#include <cstdint>

class QLabel;
class QProgressBar;

namespace mokuren::qt {

class ProgressPanel final : public QFrame {
  public:
    explicit ProgressPanel(QWidget* parent);

    void setProgress(std::uint64_t entriesDone, std::uint64_t entriesTotal, std::uint64_t bytesDone,
                     std::uint64_t bytesTotal);
    QString text() const;

  private:
    QLabel* label_;
    QProgressBar* bar_;
};

}  // namespace mokuren::qt
