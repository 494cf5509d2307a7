// Form1's window: Label1, List1, the menu tree and the hidden POPUP menu, CMDialog1, message
// boxes, the clipboard, the hourglass and progress. It implements WindowPort and hands every
// user action to Form1's handlers.
#pragma once

#include <QMainWindow>
#include <QPoint>

#include <QElapsedTimer>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "app/window_port.h"
#include "ui/qt/file_dialog.h"

class QAction;
class QLabel;
class QMenu;

namespace mokuren {
class Form1;
}

namespace mokuren::qt {

class ListBox;
class ProgressPanel;
class ProgressWindow;

// The width a window needs for `title` to stand in full in a window manager's title bar.
int titleBarWidth(const QString& title);

class MainWindow final : public QMainWindow, public WindowPort {
  public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // The handlers that user actions run. Set once, before the window is shown.
    void attach(Form1& form);

    // ---- WindowPort ----
    int listCount() const override;
    std::string listText(int index) const override;
    bool listSelected(int index) const override;
    void setListSelected(int index, bool selected) override;
    void listClear() override;
    void listAppend(std::string line) override;
    void listAppendLines(std::vector<std::string> lines) override;
    void listRemove(int index) override;
    void listRemoveLines(const std::vector<int>& ascending) override;
    int listLeft() const override { return kListLeft; }
    int listTop() const override { return kListTop; }
    int listWidth() const override { return listWidthTwips_; }
    int listHeight() const override { return listHeightTwips_; }
    void setListWidth(int twips) override;
    void setListHeight(int twips) override;
    std::string title() const override { return title_; }
    void setTitle(std::string title) override;
    int outerWidth() const override;
    int outerHeight() const override;
    std::uintptr_t windowHandle() const override;
    void closeWindow() override;
    bool menuEnabled(MenuItem item) const override;
    void setMenuEnabled(MenuItem item, bool enabled) override;
    void popupMenu(MenuItem menu) override;
    void messageBox(std::string_view text) override;
    bool askOkCancel(std::string_view text) override;
    void setMousePointer(MousePointer pointer) override;
    void setClipboardText(std::string_view text) override;
    bool dragFiles(const std::vector<std::string>& paths) override;
    CommonDialog& CMDialog1() override { return dialog_; }
    int showOpen() override;
    int showSave() override;

    // A long operation: the progress panel shows once it has run for progressDelay milliseconds.
    // While it runs the window repaints and takes no input but Cancel (the button or Escape);
    // closing the window cancels it and closes the window once it has stopped.
    void beginOperation(std::uint64_t entriesTotal, std::uint64_t bytesTotal,
                        bool cancellable) override;
    bool updateOperation(const OperationProgress& progress) override;
    void endOperation() override;
    void setProgressDelay(int milliseconds) { progressDelayMs_ = milliseconds; }
    bool progressVisible() const;
    // The panel that shows (or would show first): over the list, or in a window of its own
    // while the main window is not shown yet.
    ProgressPanel& progressPanel();

    // For tests and the run script: the widgets and actions by their names.
    ListBox& List1() { return *list_; }
    QLabel& Label1() { return *label_; }
    QAction* action(MenuItem item) const;
    QMenu* menu(MenuItem item) const;
    // Runs before each file dialog is shown (tests drive the dialog from here).
    void setDialogHook(DialogHook hook) { dialogHook_ = std::move(hook); }
    double logicalDpi() const;

    static constexpr int kClientWidth = 6240;
    static constexpr int kClientHeight = 4428;
    static constexpr int kClientLeft = 1188;
    static constexpr int kClientTop = 1884;
    static constexpr int kListLeft = 48;
    static constexpr int kListTop = 336;
    static constexpr int kListCreationWidth = 6108;
    static constexpr int kListCreationHeight = 3444;
    static constexpr int kLabelLeft = 48;
    static constexpr int kLabelTop = 144;
    static constexpr int kLabelWidth = 6108;
    static constexpr int kLabelHeight = 204;

  protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void buildMenus();
    void layoutControls();
    void applyListGeometry();
    // Runs one of Form1's handlers, then lets the view show what it did.
    template <typename Handler>
    void run(Handler handler);
    void requestCancel();
    // Closes the window once no operation runs any more, if a close was asked for meanwhile.
    void closeWhenIdle();

    Form1* form_ = nullptr;
    QWidget* header_ = nullptr;  // clips Label1 while it follows the lines sideways
    QLabel* label_ = nullptr;
    ListBox* list_ = nullptr;
    ProgressPanel* progress_ = nullptr;
    ProgressWindow* progressWindow_ = nullptr;  // owned by the window, as its child
    std::map<MenuItem, QAction*> actions_;
    std::map<MenuItem, QMenu*> menus_;
    CommonDialog dialog_;
    DialogHook dialogHook_;
    std::string title_;
    int listWidthTwips_ = kListCreationWidth;
    int listHeightTwips_ = kListCreationHeight;
    QPoint lastPressPos_;
    bool hourglass_ = false;
    bool operating_ = false;
    bool cancellable_ = false;
    bool cancelRequested_ = false;
    bool closePending_ = false;
    QElapsedTimer operationClock_;
    QElapsedTimer repaintClock_;
    int progressDelayMs_ = 1000;
};

}  // namespace mokuren::qt
