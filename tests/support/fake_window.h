// A window for tests: keeps List1, the title, menu flags and CMDialog1 in memory, records every
// call that changes something (in order, as text lines) and answers dialogs from a script.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/window_port.h"

namespace mokuren::testing {

class FakeWindow : public WindowPort {
  public:
    // One scripted answer of showOpen/showSave: the error number and, for 0, the path chosen.
    struct DialogAnswer {
        int error = 0;
        std::string fileName;
    };
    // What a show saw: "open" or "save", and the dialog's properties at that moment.
    struct DialogShow {
        std::string kind;
        CommonDialog properties;
    };

    // ---- Scripting ----
    std::deque<DialogAnswer> dialogAnswers;  // an unscripted show answers kCancelError
    void answerDialog(std::string fileName) { dialogAnswers.push_back({0, std::move(fileName)}); }
    void cancelDialog() { dialogAnswers.push_back({kCancelError, {}}); }
    void failDialog(int error) { dialogAnswers.push_back({error, {}}); }
    std::function<void()> onPopup;     // runs inside popupMenu, as a chosen item would
    std::deque<bool> questionAnswers;  // askOkCancel's answers; an unscripted one is OK
    bool dragTaken = true;             // dragFiles' answer: a target took the files
    int outerWidthTwips = 6420;
    int outerHeightTwips = 5340;

    // Fills the list with `lines`, selecting the indices in `selected`.
    void setLines(std::vector<std::string> lines, std::vector<int> selected = {});

    // ---- What happened ----
    // Every changing call in order: "title T", "clear", "append L", "remove I", "select I 1",
    // "width W", "height H", "enable ITEM 1", "popup POPUP", "message T", "pointer hourglass",
    // "pointer default", "clipboard T", "show open", "show save", "close", "question T",
    // "drag PATH|PATH".
    std::vector<std::string> calls;
    // Long operations, apart from `calls`: "begin ENTRIES BYTES [cancellable]", each update as
    // "ENTRIES/TOTAL BYTES/TOTAL NAME", "end".
    std::vector<std::string> operationCalls;
    // The answer to each update (true: go on); the user's Cancel is scripted here.
    std::function<bool(const OperationProgress&)> onUpdate;
    bool operationActive = false;
    std::vector<std::string> lines;
    std::vector<bool> selected;
    std::vector<std::string> messages;
    std::vector<DialogShow> dialogShows;
    std::string clipboard;
    bool clipboardSet = false;
    std::string windowTitle = "Mokuren MK4 16bit Ver.97.08";
    MousePointer pointer = MousePointer::Default;
    std::map<MenuItem, bool> enabled;  // items never set read as enabled
    CommonDialog dialog;
    int width = 6108;
    int height = 3444;
    bool closed = false;

    // The calls that start with `prefix` (e.g. "message").
    std::vector<std::string> callsStartingWith(std::string_view prefix) const;
    // The indices of the selected lines.
    std::vector<int> selectedIndices() const;

    // ---- WindowPort ----
    int listCount() const override;
    std::string listText(int index) const override;
    bool listSelected(int index) const override;
    void setListSelected(int index, bool isSelected) override;
    void listClear() override;
    void listAppend(std::string line) override;
    void listRemove(int index) override;
    int listLeft() const override { return 48; }
    int listTop() const override { return 336; }
    int listWidth() const override { return width; }
    int listHeight() const override { return height; }
    void setListWidth(int twips) override;
    void setListHeight(int twips) override;
    std::string title() const override { return windowTitle; }
    void setTitle(std::string text) override;
    int outerWidth() const override { return outerWidthTwips; }
    int outerHeight() const override { return outerHeightTwips; }
    std::uintptr_t windowHandle() const override { return 0x1234; }
    void closeWindow() override;
    bool menuEnabled(MenuItem item) const override;
    void setMenuEnabled(MenuItem item, bool isEnabled) override;
    void popupMenu(MenuItem menu) override;
    void messageBox(std::string_view text) override;
    bool askOkCancel(std::string_view text) override;
    void setMousePointer(MousePointer newPointer) override;
    void beginOperation(std::uint64_t entriesTotal, std::uint64_t bytesTotal,
                        bool cancellable) override;
    bool updateOperation(const OperationProgress& progress) override;
    void endOperation() override;
    bool dragFiles(const std::vector<std::string>& paths) override;
    void setClipboardText(std::string_view text) override;
    CommonDialog& CMDialog1() override { return dialog; }
    int showOpen() override;
    int showSave() override;

  private:
    void checkIndex(int index) const;
    int show(const char* kind);
};

}  // namespace mokuren::testing
