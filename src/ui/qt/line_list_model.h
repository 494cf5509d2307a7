// The lines of List1 as CP932 bytes, shown through a model so that 100,000 lines stay instant.
#pragma once

#include <QAbstractListModel>

#include <string>
#include <vector>

namespace mokuren::qt {

// Appends are staged and announced to views in one insertion at the next commit(), so a listing
// of many entries costs one view update instead of one per line.
class LineListModel final : public QAbstractListModel {
  public:
    using QAbstractListModel::QAbstractListModel;

    int lineCount() const { return static_cast<int>(lines_.size()); }
    const std::string& line(int index) const { return lines_[static_cast<std::size_t>(index)]; }

    void append(std::string line);
    void appendLines(std::vector<std::string> lines);
    void remove(int index);
    // Removes lines first..last (inclusive) in one change.
    void removeRange(int first, int last);
    void clear();

    // Announces staged lines to the views.
    void commit();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

  private:
    std::vector<std::string> lines_;
    int committed_ = 0;  // lines the views know about: lines_[0, committed_)
};

}  // namespace mokuren::qt
