// Progress panel: a framed pair of labels, a bar and Cancel, centred over its parent's list.
#include "ui/qt/progress_panel.h"

#include <QHBoxLayout>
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

void ProgressPanel::setProgress(const OperationProgress& p) {
    QString text = p.entriesTotal > 0 ? QStringLiteral("処理中: %1 / %2 件")
                                            .arg(grouped(p.entriesDone), grouped(p.entriesTotal))
                                      : QStringLiteral("処理中: %1 件").arg(grouped(p.entriesDone));
    if (p.bytesTotal > 0)
        text += QStringLiteral("  %1 / %2 バイト").arg(grouped(p.bytesDone), grouped(p.bytesTotal));
    label_->setText(text);
    // A long path keeps its end, where the file's own name is.
    const QString name = fromCp932(p.entryName);
    name_->setText(
        name_->fontMetrics().elidedText(name, Qt::ElideLeft, std::max(name_->width(), 100)));
    name_->setToolTip(name);
    // Bytes measure the work best; without a byte total, entries do.
    double fraction = 0.0;
    if (p.bytesTotal > 0) {
        fraction = static_cast<double>(p.bytesDone) / static_cast<double>(p.bytesTotal);
    } else if (p.entriesTotal > 0) {
        fraction = static_cast<double>(p.entriesDone) / static_cast<double>(p.entriesTotal);
    }
    bar_->setValue(static_cast<int>(std::min(fraction, 1.0) * 1000.0));
}

QString ProgressPanel::text() const {
    return label_->text();
}

QString ProgressPanel::nameText() const {
    return name_->toolTip();
}

}  // namespace mokuren::qt
