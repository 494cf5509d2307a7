// The main window's services as the program's logic sees them. The Qt window implements this port;
// the tests use a fake that records every call. Every text crossing it is CP932 bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mokuren {

// The menu items of the window, by their names in the menu tree.
enum class MenuItem {
    FILES,
    OPEN,
    FREE,
    ALLF,
    DEL,
    READ,
    MKE,
    NON,
    END,
    EDIT,
    ALLSEL,
    copy,
    HELP,
    BEGINH,
    KEYW,
    VARSION,
    POPUP,
    FREE_P,
    DEL_P,
    READ_P,
};

// The item's name as written in the menu tree ("FREE", "copy", "FREE_P", ...).
std::string_view menuItemName(MenuItem item) noexcept;

// The application-wide mouse pointer.
enum class MousePointer { Default, Hourglass };

// The error number of a file dialog that the user cancelled (with cancelError set).
inline constexpr int kCancelError = 32755;

// Dialog flags used by the program.
inline constexpr int kFlagOverwritePrompt = 2;
inline constexpr int kFlagHideReadOnly = 4;

// The persistent properties of the one file-dialog component `CMDialog1`. They keep their values
// from one dialog to the next; a property an operation does not set shows what the last use left.
// After a successful show, fileName holds the full path chosen; after Cancel it is unchanged.
struct CommonDialog {
    std::string fileName;
    std::string filter;   // "desc|pattern|desc|pattern|"
    int filterIndex = 0;  // 1 is the first pair
    std::string initDir;  // initial folder
    std::string dialogTitle;
    int flags = 0;
    std::string defaultExt;    // appended (with a dot) to a typed name without extension
    bool cancelError = false;  // Cancel makes show return kCancelError
};

// How far a long operation is, over all its archiver calls.
struct OperationProgress {
    std::uint64_t entriesDone = 0;
    std::uint64_t entriesTotal = 0;
    std::uint64_t bytesDone = 0;
    std::uint64_t bytesTotal = 0;  // 0 when the operation's bytes are not known
    std::string entryName;         // CP932: the entry in hand
    bool waiting = false;          // waiting for another program that is writing the archive
};

class WindowPort {
  public:
    virtual ~WindowPort() = default;

    // List1: lines in insertion order, extended multiple selection. Indices run from 0.
    virtual int listCount() const = 0;
    virtual std::string listText(int index) const = 0;
    virtual bool listSelected(int index) const = 0;
    virtual void setListSelected(int index, bool selected) = 0;
    virtual void listClear() = 0;
    virtual void listAppend(std::string line) = 0;
    // Appends many lines at once (a listing of 100,000 entries); same effect as listAppend of each.
    virtual void listAppendLines(std::vector<std::string> lines) {
        for (auto& line : lines) listAppend(std::move(line));
    }
    virtual void listRemove(int index) = 0;
    // Removes the lines at `ascending` (indices in ascending order, each valid); the same effect
    // as listRemove of each from the last to the first, in one change of the view.
    virtual void listRemoveLines(const std::vector<int>& ascending) {
        for (auto it = ascending.rbegin(); it != ascending.rend(); ++it) listRemove(*it);
    }

    // List1's position and size in twips, relative to the client area.
    virtual int listLeft() const = 0;
    virtual int listTop() const = 0;
    virtual int listWidth() const = 0;
    virtual int listHeight() const = 0;
    virtual void setListWidth(int twips) = 0;
    virtual void setListHeight(int twips) = 0;

    // The window: title, outer size in twips (title bar, menu bar and border included), the
    // native handle that owns help-engine calls, and closing it (which ends the program).
    virtual std::string title() const = 0;
    virtual void setTitle(std::string title) = 0;
    virtual int outerWidth() const = 0;
    virtual int outerHeight() const = 0;
    virtual std::uintptr_t windowHandle() const = 0;
    virtual void closeWindow() = 0;

    // Menu items. An item chosen from the pop-up runs its handler before popupMenu returns.
    virtual bool menuEnabled(MenuItem item) const = 0;
    virtual void setMenuEnabled(MenuItem item, bool enabled) = 0;
    virtual void popupMenu(MenuItem menu) = 0;  // at the mouse pointer; menu is POPUP

    // A modal message box: the text, one OK button, no icon, title "MOKUREN".
    virtual void messageBox(std::string_view text) = 0;
    // The same with OK and Cancel: true for OK.
    virtual bool askOkCancel(std::string_view text) = 0;

    virtual void setMousePointer(MousePointer pointer) = 0;

    // A long operation (one or many archiver calls). beginOperation redraws what a closed menu
    // or dialog covered before the work starts; once the operation has run a while, the window
    // shows its progress (and, when `cancellable`, a Cancel button and the Escape key) and keeps
    // repainting at each update. updateOperation returns false once the user asked to cancel
    // (or closed the window); the operation then stops at its next safe point and calls
    // endOperation, as it does when done.
    virtual void beginOperation(std::uint64_t entriesTotal, std::uint64_t bytesTotal,
                                bool cancellable) = 0;
    virtual bool updateOperation(const OperationProgress& progress) = 0;
    virtual void endOperation() = 0;

    // Drags these files and folders (full paths) out of the list to wherever the user drops
    // them: returns once they were dropped or the drag was given up; true when a drop target
    // took them (it may go on copying them afterwards).
    virtual bool dragFiles(const std::vector<std::string>& paths) = 0;

    // Replaces the clipboard's text (plain text, line ends as given).
    virtual void setClipboardText(std::string_view text) = 0;

    // CMDialog1: its properties, and showing it modally. Show returns the error number: 0 when a
    // file was chosen (fileName is then its full path), kCancelError for Cancel with cancelError
    // set, any other number for a failure of the dialog.
    virtual CommonDialog& CMDialog1() = 0;
    virtual int showOpen() = 0;
    virtual int showSave() = 0;
};

}  // namespace mokuren
