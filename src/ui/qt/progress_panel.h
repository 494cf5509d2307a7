// The progress of a long operation over all its archiver calls: entries and bytes done of all,
// the entry in hand, a bar and Cancel, drawn over the list while the work runs.
#pragma once

#include <QFrame>

#include <functional>

#include "app/window_port.h"

class QCloseEvent;
class QKeyEvent;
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

    QString text() const;      // the figures: entries, and bytes on a line of their own
    QString nameText() const;  // the entry in hand, or the waiting text
    int barValue() const;      // 0 to 1000
    // What the panel says while the archiver waits for another program to finish with the
    // archive.
    static inline const QString kWaitingText =
        QStringLiteral("他のプログラムが書庫を使い終わるのを待っています…");

    // The figures' text, and the share of the work done that the bar shows (0 to 1).
    static QString figures(const OperationProgress& progress);
    static double fractionDone(const OperationProgress& progress);
    QPushButton& cancelButton() { return *cancel_; }

  private:
    QLabel* label_;
    QLabel* name_;
    QProgressBar* bar_;
    QPushButton* cancel_;
};

// The panel in a small window of its own, for work that runs while the main window is not
// shown. Escape and closing it ask to cancel, as Cancel does.
class ProgressWindow final : public QWidget {
  public:
    explicit ProgressWindow(QWidget* owner);
    ProgressPanel& panel() { return *panel_; }

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    ProgressPanel* panel_;
};

}  // namespace mokuren::qt
