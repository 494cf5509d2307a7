// Progress panel: a framed label and bar, centred over its parent's list area.
#include "ui/qt/progress_panel.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>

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
    : QFrame(parent), label_(new QLabel(this)), bar_(new QProgressBar(this)) {
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Raised);
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label_);
    layout->addWidget(bar_);
    bar_->setRange(0, 1000);
    bar_->setTextVisible(false);
    hide();
}

void ProgressPanel::setProgress(std::uint64_t entriesDone, std::uint64_t entriesTotal,
                                std::uint64_t bytesDone, std::uint64_t bytesTotal) {
    QString text =
        QStringLiteral("処理中: %1 / %2 件").arg(grouped(entriesDone), grouped(entriesTotal));
    text += QStringLiteral("  %1 / %2 バイト").arg(grouped(bytesDone), grouped(bytesTotal));
    label_->setText(text);
    // Bytes measure the work best; without a byte total, entries do.
    double fraction = 0.0;
    if (bytesTotal > 0) {
        fraction = static_cast<double>(bytesDone) / static_cast<double>(bytesTotal);
    } else if (entriesTotal > 0) {
        fraction = static_cast<double>(entriesDone) / static_cast<double>(entriesTotal);
    }
    bar_->setValue(static_cast<int>(std::min(fraction, 1.0) * 1000.0));
}

QString ProgressPanel::text() const {
    return label_->text();
}

}  // namespace mokuren::qt
