// The progress of a long operation over all its archiver calls: entries and bytes done of all,
// the entry in hand, a bar and Cancel, drawn over the list while the work runs.
#pragma once

#include <QFrame>

#include <functional>

#include "app/window_port.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace mokuren::qt {

class ProgressPanel final : public QFrame {
  public:
    explicit ProgressPanel(QWidget* parent);

    void setProgress(const OperationProgress& progress);
    // Whether the operation can be cancelled: Cancel is shown enabled only then.
    void setCancellable(bool cancellable);
    // Cancel was pressed (at most once per operation: the button is disabled then).
    std::function<void()> onCancel;

    QString text() const;      // the figures line
    QString nameText() const;  // the entry in hand
    QPushButton& cancelButton() { return *cancel_; }

  private:
    QLabel* label_;
    QLabel* name_;
    QProgressBar* bar_;
    QPushButton* cancel_;
};

}  // namespace mokuren::qt
