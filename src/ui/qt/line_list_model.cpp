// List1's model: byte lines, converted to Unicode only for the rows a view paints.
#include "ui/qt/line_list_model.h"

#include "ui/qt/cp932_text.h"

namespace mokuren::qt {

void LineListModel::append(std::string line) {
    lines_.push_back(std::move(line));
}

void LineListModel::appendLines(std::vector<std::string> lines) {
    lines_.reserve(lines_.size() + lines.size());
    for (auto& l : lines) lines_.push_back(std::move(l));
}

// Row ranges are inclusive: with 3 lines announced and 5 held, rows 3 to 4 are inserted. With
// nothing staged the range would be empty, hence the early return.
void LineListModel::commit() {
    const int total = lineCount();
    if (total == committed_) return;
    beginInsertRows(QModelIndex(), committed_, total - 1);
    committed_ = total;
    endInsertRows();
}

void LineListModel::remove(int index) {
    removeRange(index, index);
}

void LineListModel::removeRange(int first, int last) {
    commit();
    if (first < 0 || last < first || last >= lineCount()) return;
    beginRemoveRows(QModelIndex(), first, last);
    lines_.erase(lines_.begin() + first, lines_.begin() + last + 1);
    committed_ = lineCount();
    endRemoveRows();
}

void LineListModel::clear() {
    // The reset also covers lines still staged, which are dropped without ever being announced.
    beginResetModel();
    lines_.clear();
    committed_ = 0;
    endResetModel();
}

int LineListModel::rowCount(const QModelIndex& parent) const {
    // Counts announced rows only, and a line has no children.
    return parent.isValid() ? 0 : committed_;
}

QVariant LineListModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= committed_) return {};
    return fromCp932(line(index.row()));
}

Qt::ItemFlags LineListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    // Drag-enabled, so that a press on a line and a move start a drag of the selected lines.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled |
           Qt::ItemNeverHasChildren;
}

}  // namespace mokuren::qt
