// List1's selection mirror, staged updates and mouse handling.
#include "ui/qt/list_box.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <optional>

namespace mokuren::qt {
namespace {

int buttonCode(Qt::MouseButton button) {
    switch (button) {
        case Qt::LeftButton:
            return 1;
        case Qt::RightButton:
            return 2;
        case Qt::MiddleButton:
            return 4;
        default:
            return 0;
    }
}

// Each line gets room above and below its text: at the font's own height the underscore of
// "01_test.txt" falls on the line's last pixel row, where the focus frame covers it.
class LineDelegate final : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(std::max(size.height(), ListBox::lineHeight(option.font)));
        return size;
    }
};

}  // namespace

int ListBox::lineHeight(const QFont& font) {
    // The frame's pixel and one pixel of air on each side of the font's ascent and descent.
    constexpr int kLinePadding = 2;
    return QFontMetrics(font).height() + 2 * kLinePadding;
}

std::optional<QAbstractItemView::CursorAction> ListBox::plainNavigation(const QKeyEvent& event) {
    if ((event.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return std::nullopt;
    switch (event.key()) {
        case Qt::Key_Up:
            return MoveUp;
        case Qt::Key_Down:
            return MoveDown;
        case Qt::Key_Home:
            return MoveHome;
        case Qt::Key_End:
            return MoveEnd;
        case Qt::Key_PageUp:
            return MovePageUp;
        case Qt::Key_PageDown:
            return MovePageDown;
        default:
            return std::nullopt;
    }
}

ListBox::ListBox(QWidget* parent) : QListView(parent), model_(this) {
    setModel(&model_);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setUniformItemSizes(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTextElideMode(Qt::ElideNone);  // an elided line would hide its right-hand columns
    setWordWrap(false);
    setFocusPolicy(Qt::StrongFocus);
    // Files from a file manager may be dropped on the list, and lines dragged out of it arrive
    // as their entries.
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setItemDelegate(new LineDelegate(this));
    // Pixel steps, so that the header can follow the lines when they scroll sideways.
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    connect(
        selectionModel(), &QItemSelectionModel::selectionChanged, this,
        [this](const QItemSelection& s, const QItemSelection& d) { mirrorSelectionChange(s, d); });
}

bool ListBox::selected(int index) const {
    if (index < 0 || index >= count()) return false;
    return mirror_[static_cast<std::size_t>(index)] != 0;
}

void ListBox::setSelected(int index, bool selected) {
    if (index < 0 || index >= count()) return;
    char& flag = mirror_[static_cast<std::size_t>(index)];
    if ((flag != 0) == selected) return;
    flag = selected ? 1 : 0;
    pendingChanges_.push_back(index);
    scheduleCommit();
}

void ListBox::append(std::string line) {
    model_.append(std::move(line));
    mirror_.push_back(0);
    scheduleCommit();
}

void ListBox::appendLines(std::vector<std::string> lines) {
    mirror_.resize(mirror_.size() + lines.size(), 0);
    model_.appendLines(std::move(lines));
    scheduleCommit();
}

void ListBox::remove(int index) {
    if (index < 0 || index >= count()) return;
    commit();
    applyingOwnChange_ = true;
    model_.remove(index);
    applyingOwnChange_ = false;
    mirror_.erase(mirror_.begin() + index);
}

void ListBox::removeLines(const std::vector<int>& ascending) {
    commit();
    applyingOwnChange_ = true;
    // From the end, so that the indices still to remove stay valid.
    std::size_t i = ascending.size();
    while (i > 0) {
        const int last = ascending[--i];
        int first = last;
        while (i > 0 && ascending[i - 1] == first - 1) first = ascending[--i];
        if (first < 0 || last >= count()) continue;
        model_.removeRange(first, last);
        mirror_.erase(mirror_.begin() + first, mirror_.begin() + last + 1);
    }
    applyingOwnChange_ = false;
}

void ListBox::clear() {
    pendingChanges_.clear();
    applyingOwnChange_ = true;
    model_.clear();
    applyingOwnChange_ = false;
    mirror_.clear();
}

void ListBox::commit() {
    commitScheduled_ = false;
    model_.commit();
    if (pendingChanges_.empty()) return;
    std::sort(pendingChanges_.begin(), pendingChanges_.end());
    pendingChanges_.erase(std::unique(pendingChanges_.begin(), pendingChanges_.end()),
                          pendingChanges_.end());

    // Runs of neighbouring lines with the same new state become one range each.
    QItemSelection toSelect;
    QItemSelection toDeselect;
    std::size_t i = 0;
    while (i < pendingChanges_.size()) {
        const int first = pendingChanges_[i];
        const bool on = mirror_[static_cast<std::size_t>(first)] != 0;
        int last = first;
        while (i + 1 < pendingChanges_.size() && pendingChanges_[i + 1] == last + 1 &&
               (mirror_[static_cast<std::size_t>(last + 1)] != 0) == on) {
            ++last;
            ++i;
        }
        ++i;
        (on ? toSelect : toDeselect)
            .append(QItemSelectionRange(model_.index(first), model_.index(last)));
    }
    pendingChanges_.clear();
    applyingOwnChange_ = true;
    if (!toDeselect.isEmpty()) selectionModel()->select(toDeselect, QItemSelectionModel::Deselect);
    if (!toSelect.isEmpty()) selectionModel()->select(toSelect, QItemSelectionModel::Select);
    applyingOwnChange_ = false;
}

void ListBox::scheduleCommit() {
    if (commitScheduled_) return;
    commitScheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        if (commitScheduled_) commit();
    });
}

void ListBox::mirrorSelectionChange(const QItemSelection& selectedRanges,
                                    const QItemSelection& deselectedRanges) {
    if (applyingOwnChange_) return;
    const auto apply = [this](const QItemSelection& ranges, char value) {
        for (const QItemSelectionRange& r : ranges) {
            const int top = std::max(r.top(), 0);
            const int bottom = std::min(r.bottom(), count() - 1);
            for (int row = top; row <= bottom; ++row)
                mirror_[static_cast<std::size_t>(row)] = value;
        }
    };
    apply(deselectedRanges, 0);
    apply(selectedRanges, 1);
}

void ListBox::mousePressEvent(QMouseEvent* event) {
    const int code = buttonCode(event->button());
    const QPoint globalPos = event->globalPosition().toPoint();
    if (code == 2) {
        // The context commands act on the lines selected before the press.
        event->accept();
        if (onMouseDown) onMouseDown(code, globalPos);
        return;
    }
    QListView::mousePressEvent(event);
    if (onMouseDown) onMouseDown(code, globalPos);
}

void ListBox::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        // A quick second press of another button is a press like the first.
        mousePressEvent(event);
        return;
    }
    QListView::mouseDoubleClickEvent(event);
    if (indexAt(event->position().toPoint()).isValid() && onDoubleClick) onDoubleClick();
}

void ListBox::key(Key which) {
    // A context menu from the keyboard belongs to the current line, not to wherever the mouse
    // pointer happens to be.
    QPoint at = viewport()->rect().topLeft();
    if (const QModelIndex current = currentIndex(); current.isValid()) {
        const QRect line = visualRect(current);
        if (viewport()->rect().intersects(line)) at = line.bottomLeft();
    }
    if (onKey) onKey(which, viewport()->mapToGlobal(at));
}

namespace {

// The local files a drag from another program carries; empty when it carries anything else too.
// The program's own drag carries copies of the open archive's entries: never added back to it.
QStringList localFiles(const QDropEvent& event) {
    QStringList paths;
    const QMimeData* data = event.mimeData();
    if (event.source() != nullptr || data == nullptr || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) return {};
        paths << url.toLocalFile();
    }
    return paths;
}

}  // namespace

void ListBox::dragEnterEvent(QDragEnterEvent* event) {
    dragged_ = localFiles(*event);
    if (onDrop && !dragged_.isEmpty()) event->acceptProposedAction();
}

void ListBox::dragMoveEvent(QDragMoveEvent* event) {
    if (onDrop && !dragged_.isEmpty()) event->acceptProposedAction();
}

void ListBox::dragLeaveEvent(QDragLeaveEvent* event) {
    dragged_.clear();
    event->accept();
}

void ListBox::dropEvent(QDropEvent* event) {
    // The files seen when the drag came in: under X11 the drop's own copy of the data can come
    // back empty when the source stops offering it as soon as the drop is sent.
    QStringList paths = localFiles(*event);
    if (paths.isEmpty()) paths = dragged_;
    dragged_.clear();
    if (!onDrop || paths.isEmpty()) return;
    event->acceptProposedAction();
    // After the drop has ended: the file manager waits for it, and adding may ask for an
    // archive first.
    QTimer::singleShot(0, this, [this, paths] {
        if (onDrop) onDrop(paths);
    });
}

void ListBox::contextMenuEvent(QContextMenuEvent* event) {
    // The Menu key (a right press arrives as a press, and pops up from there).
    if (event->reason() == QContextMenuEvent::Keyboard) key(Key::ContextMenu);
    event->accept();
}

void ListBox::keyPressEvent(QKeyEvent* event) {
    // The program's Select all and Copy, not the item view's own (Copy of one line without the
    // header).
    if (event->matches(QKeySequence::SelectAll)) {
        key(Key::SelectAll);
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Copy)) {
        key(Key::Copy);
        event->accept();
        return;
    }
    const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        modifiers == Qt::NoModifier) {
        key(Key::View);
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier) {
        key(Key::ContextMenu);
        event->accept();
        return;
    }
    // A plain navigation key selects exactly the line it lands on, also when that is the current
    // line already: the item view leaves the selection alone when the cursor does not move, so
    // Home after Select all would keep every line selected (and Delete asks nothing).
    if (const auto action = plainNavigation(*event)) {
        commit();
        const QModelIndex target = moveCursor(*action, event->modifiers());
        if (target.isValid()) {
            setCurrentIndex(target);  // also the anchor of a later Shift extension
            selectionModel()->select(
                target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            scrollTo(target);
        }
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void ListBox::startDrag(Qt::DropActions) {
    if (onDragStart) onDragStart();
}

}  // namespace mokuren::qt
