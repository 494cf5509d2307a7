// List1: a list view with extended multiple selection over LineListModel. The program reads and
// sets the selection line by line; a mirror keeps those calls O(1) and batches the changes into
// one selection update, which a per-line QItemSelectionModel call on 100,000 lines could not.
#pragma once

#include <QListView>
#include <QPoint>
#include <QStringList>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/qt/line_list_model.h"

namespace mokuren::qt {

class ListBox final : public QListView {
  public:
    explicit ListBox(QWidget* parent = nullptr);

    int count() const { return model_.lineCount(); }
    const std::string& text(int index) const { return model_.line(index); }
    bool selected(int index) const;
    void setSelected(int index, bool selected);
    void append(std::string line);
    void appendLines(std::vector<std::string> lines);
    void remove(int index);
    // Removes the lines at `ascending` (ascending indices), a run of neighbours at a time.
    void removeLines(const std::vector<int>& ascending);
    void clear();

    // Hands staged lines and selection changes to the view.
    void commit();

    // The mouse button of a press (1 left, 2 right, 4 middle) with its global position. The right
    // button's press is not passed on to the view, so it never changes the selection.
    std::function<void(int button, QPoint globalPos)> onMouseDown;
    std::function<void()> onDoubleClick;
    // A standard key of the list (Ctrl+A, Ctrl+C, Enter, Menu or Shift+F10), with the global
    // position where a context menu for it belongs (below the current line).
    enum class Key { SelectAll, Copy, View, ContextMenu };
    std::function<void(Key key, QPoint globalPos)> onKey;
    // Local files or folders dropped on the list (their system paths, as the drag gave them).
    std::function<void(const QStringList& paths)> onDrop;
    // A drag begins on the selected lines (the left button pressed on a line and moved).
    std::function<void()> onDragStart;

    // The height of one line in `font`: the text with room above and below it.
    static int lineHeight(const QFont& font);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // The program decides what a drag carries: the entries extracted, not the lines' text.
    void startDrag(Qt::DropActions supportedActions) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void key(Key which);
    // The cursor movement of a navigation key pressed without Shift or Ctrl (keypad keys count).
    static std::optional<CursorAction> plainNavigation(const QKeyEvent& event);
    void scheduleCommit();
    void mirrorSelectionChange(const QItemSelection& selectedRanges,
                               const QItemSelection& deselectedRanges);

    LineListModel model_;
    QStringList dragged_;              // the local files of the drag over the list
    std::vector<char> mirror_;         // the selected flag of every line, as the program sees it
    std::vector<int> pendingChanges_;  // lines whose flag in mirror_ the view does not show yet
    bool commitScheduled_ = false;
    bool applyingOwnChange_ = false;
};

}  // namespace mokuren::qt
