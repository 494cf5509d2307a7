// Progress panel: a framed pair of labels, a bar and Cancel, centred over its parent's list.
#include "ui/qt/progress_panel.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "ui/qt/cp932_text.h"

namespace mokuren::qt {
namespace {

// 1234567 -> "1,234,567", the separator the program uses everywhere.
QString grouped(std::uint64_t n) {
    QString digits = QString::number(n);
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3) digits.insert(i, u',');
    return digits;
}

}  // namespace

ProgressPanel::ProgressPanel(QWidget* parent)
    : QFrame(parent),
      label_(new QLabel(this)),
      name_(new QLabel(this)),
      bar_(new QProgressBar(this)),
      cancel_(new QPushButton(QStringLiteral("キャンセル"), this)) {
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Raised);
    setAutoFillBackground(true);
    name_->setTextFormat(Qt::PlainText);
    label_->setTextFormat(Qt::PlainText);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label_);
    layout->addWidget(name_);
    auto* row = new QHBoxLayout;
    row->addWidget(bar_, 1);
    row->addWidget(cancel_);
    layout->addLayout(row);
    bar_->setRange(0, 1000);
    bar_->setTextVisible(false);
    // Only a click or Space on the button itself: Enter meant for the list must not cancel.
    cancel_->setAutoDefault(false);
    cancel_->setFocusPolicy(Qt::NoFocus);
    QObject::connect(cancel_, &QPushButton::clicked, this, [this] {
        cancel_->setEnabled(false);
        if (onCancel) onCancel();
    });
    hide();
}

void ProgressPanel::setCancellable(bool cancellable) {
    cancel_->setEnabled(cancellable);
}

QString ProgressPanel::figures(const OperationProgress& p) {
    QString text = p.entriesTotal > 0 ? QStringLiteral("処理中: %1 / %2 件")
                                            .arg(grouped(p.entriesDone), grouped(p.entriesTotal))
                                      : QStringLiteral("処理中: %1 件").arg(grouped(p.entriesDone));
    if (p.bytesTotal > 0)
        text += QStringLiteral("\n%1 / %2 バイト").arg(grouped(p.bytesDone), grouped(p.bytesTotal));
    return text;
}

double ProgressPanel::fractionDone(const OperationProgress& p) {
    // Entries and bytes both: by bytes alone, 8,877 small files of 20,021 showed as 98% when a
    // few large ones came first, and by entries alone a large file held the bar still.
    const auto share = [](std::uint64_t done, std::uint64_t total) {
        return std::min(1.0, static_cast<double>(done) / static_cast<double>(total));
    };
    if (p.bytesTotal > 0 && p.entriesTotal > 0)
        return (share(p.entriesDone, p.entriesTotal) + share(p.bytesDone, p.bytesTotal)) / 2;
    if (p.bytesTotal > 0) return share(p.bytesDone, p.bytesTotal);
    if (p.entriesTotal > 0) return share(p.entriesDone, p.entriesTotal);
    return 0.0;
}

void ProgressPanel::setProgress(const OperationProgress& p) {
    // Room for the figures at their widest (all done), so that none is ever cut and the panel
    // keeps its size while they grow.
    OperationProgress widest = p;
    widest.entriesDone = std::max(p.entriesDone, p.entriesTotal);
    widest.bytesDone = std::max(p.bytesDone, p.bytesTotal);
    const QFontMetrics metrics = label_->fontMetrics();
    int width = 0;
    for (const QString& line : figures(widest).split(u'\n'))
        width = std::max(width, metrics.horizontalAdvance(line));
    label_->setMinimumWidth(width);
    label_->setText(figures(p));
    if (p.waiting) {
        name_->setText(kWaitingText);
        name_->setToolTip(kWaitingText);
    } else {
        // A long path keeps its end, where the file's own name is.
        const QString name = fromCp932(p.entryName);
        name_->setText(
            name_->fontMetrics().elidedText(name, Qt::ElideLeft, std::max(name_->width(), 100)));
        name_->setToolTip(name);
    }
    bar_->setValue(static_cast<int>(fractionDone(p) * 1000.0));
}

ProgressWindow::ProgressWindow(QWidget* owner)
    : QWidget(owner, Qt::Dialog), panel_(new ProgressPanel(this)) {
    setWindowTitle(QStringLiteral("MOKUREN"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel_);
    panel_->show();
}

void ProgressWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        if (panel_->cancelButton().isEnabled()) panel_->cancelButton().click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ProgressWindow::closeEvent(QCloseEvent* event) {
    // The work decides when the window goes: it hides it once it has stopped.
    event->ignore();
    if (panel_->cancelButton().isEnabled()) panel_->cancelButton().click();
}

QString ProgressPanel::text() const {
    return label_->text();
}

QString ProgressPanel::nameText() const {
    return name_->toolTip();
}

int ProgressPanel::barValue() const {
    return bar_->value();
}

}  // namespace mokuren::qt
