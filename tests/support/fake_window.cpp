// The test window: in-memory state, a call log and scripted dialog answers.
#include "support/fake_window.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace mokuren::testing {

// Keeps the list, menus, title and dialog in memory and logs what the program does to them. Lines
// and selected run in parallel, so a method that adds or removes in one does the same in the
// other, and checkIndex relies on that by testing lines alone. Window changes go to calls, while
// operation progress goes to operationCalls. Scripted question and dialog answers are taken from
// the front of their queues, with a default once a queue is empty. setLines prepares a test and
// therefore logs nothing, unlike listAppend.
void FakeWindow::setLines(std::vector<std::string> newLines, std::vector<int> selection) {
    lines = std::move(newLines);
    selected.assign(lines.size(), false);
    // Needs the flags already sized to the new lines; at() throws if a test selects a line that
    // does not exist.
    for (int i : selection) selected.at(static_cast<std::size_t>(i)) = true;
}

// A call shorter than the prefix is no problem: substr stops at its end and the comparison fails.
std::vector<std::string> FakeWindow::callsStartingWith(std::string_view prefix) const {
    std::vector<std::string> out;
    for (const auto& call : calls)
        if (std::string_view(call).substr(0, prefix.size()) == prefix) out.push_back(call);
    return out;
}

std::vector<int> FakeWindow::selectedIndices() const {
    std::vector<int> out;
    for (std::size_t i = 0; i < selected.size(); ++i)
        if (selected[i]) out.push_back(static_cast<int>(i));
    return out;
}

void FakeWindow::checkIndex(int index) const {
    // A logic fault, not a scripted answer: fail the test loudly instead of reading garbage.
    if (index < 0 || static_cast<std::size_t>(index) >= lines.size()) {
        // ADD_FAILURE records the failure but does not stop, so the throw is what prevents the
        // access. The test fails even if the exception is caught on the way up.
        ADD_FAILURE() << "List1 index " << index << " out of range (" << lines.size() << " lines)";
        throw std::out_of_range("List1 index");
    }
}

// Reading the list is not logged, here or in listText and listSelected, so comparisons of the full
// log see changes only.
int FakeWindow::listCount() const {
    return static_cast<int>(lines.size());
}

std::string FakeWindow::listText(int index) const {
    checkIndex(index);
    return lines[static_cast<std::size_t>(index)];
}

bool FakeWindow::listSelected(int index) const {
    checkIndex(index);
    return selected[static_cast<std::size_t>(index)];
}

void FakeWindow::setListSelected(int index, bool isSelected) {
    checkIndex(index);
    selected[static_cast<std::size_t>(index)] = isSelected;
    calls.push_back("select " + std::to_string(index) + (isSelected ? " 1" : " 0"));
}

void FakeWindow::listClear() {
    lines.clear();
    selected.clear();
    calls.push_back("clear");
}

void FakeWindow::listAppend(std::string line) {
    // Logged before the move, which leaves line with unspecified content.
    calls.push_back("append " + line);
    lines.push_back(std::move(line));
    selected.push_back(false);
}

void FakeWindow::listRemove(int index) {
    checkIndex(index);
    // Later lines move down by one: removing 1 from a, b, c puts c at 1. A caller that removes
    // several must allow for this, and the log shows each index as it was at that moment.
    lines.erase(lines.begin() + index);
    selected.erase(selected.begin() + index);
    calls.push_back("remove " + std::to_string(index));
}

void FakeWindow::setListWidth(int twips) {
    width = twips;
    calls.push_back("width " + std::to_string(twips));
}

void FakeWindow::setListHeight(int twips) {
    height = twips;
    calls.push_back("height " + std::to_string(twips));
}

void FakeWindow::setTitle(std::string text) {
    calls.push_back("title " + text);
    windowTitle = std::move(text);
}

void FakeWindow::closeWindow() {
    closed = true;
    calls.push_back("close");
}

bool FakeWindow::menuEnabled(MenuItem item) const {
    auto it = enabled.find(item);
    // An item that was never set counts as enabled.
    return it == enabled.end() || it->second;
}

void FakeWindow::setMenuEnabled(MenuItem item, bool isEnabled) {
    enabled[item] = isEnabled;
    calls.push_back("enable " + std::string(menuItemName(item)) + (isEnabled ? " 1" : " 0"));
}

void FakeWindow::popupMenu(MenuItem menu) {
    calls.push_back("popup " + std::string(menuItemName(menu)));
    // Runs before popupMenu returns, so a test can act as the user does while the menu is open.
    if (onPopup) onPopup();
}

bool FakeWindow::askOkCancel(std::string_view text) {
    calls.push_back("question " + std::string(text));
    // With no answer queued the question is answered OK; a test that wants Cancel has to queue
    // false.
    if (questionAnswers.empty()) return true;
    const bool ok = questionAnswers.front();
    questionAnswers.pop_front();
    return ok;
}

void FakeWindow::messageBox(std::string_view text) {
    messages.emplace_back(text);
    calls.push_back("message " + std::string(text));
}

void FakeWindow::beginOperation(std::uint64_t entriesTotal, std::uint64_t bytesTotal,
                                bool cancellable) {
    // EXPECT does not stop the test, so the new operation is still marked active and logged.
    EXPECT_FALSE(operationActive) << "an operation inside another";
    operationActive = true;
    operationCalls.push_back("begin " + std::to_string(entriesTotal) + " " +
                             std::to_string(bytesTotal) + (cancellable ? " cancellable" : ""));
}

bool FakeWindow::updateOperation(const OperationProgress& p) {
    EXPECT_TRUE(operationActive) << "progress outside an operation";
    // Two of five entries and 100 of 400 bytes read "2/5 100/400 a.txt", with " waiting" added
    // when that flag is set.
    operationCalls.push_back(std::to_string(p.entriesDone) + "/" + std::to_string(p.entriesTotal) +
                             " " + std::to_string(p.bytesDone) + "/" +
                             std::to_string(p.bytesTotal) + " " + p.entryName +
                             (p.waiting ? " waiting" : ""));
    // False can come only from onUpdate; without it each report is answered true.
    return !onUpdate || onUpdate(p);
}

void FakeWindow::endOperation() {
    // Also fails when no operation was ever begun.
    EXPECT_TRUE(operationActive) << "an operation ended twice";
    operationActive = false;
    operationCalls.push_back("end");
}

void FakeWindow::setMousePointer(MousePointer newPointer) {
    pointer = newPointer;
    calls.push_back(newPointer == MousePointer::Hourglass ? "pointer hourglass"
                                                          : "pointer default");
}

bool FakeWindow::dragFiles(const std::vector<std::string>& paths) {
    std::string joined;
    for (std::size_t i = 0; i < paths.size(); ++i) joined += (i ? "|" : "") + paths[i];
    calls.push_back("drag " + joined);
    return dragTaken;
}

void FakeWindow::setClipboardText(std::string_view text) {
    clipboard = std::string(text);
    clipboardSet = true;
    calls.push_back("clipboard " + clipboard);
}

int FakeWindow::show(const char* kind) {
    calls.push_back(std::string("show ") + kind);
    // The copy is taken before an answer is applied, so it keeps the properties the program had
    // set, such as the proposed name, even after fileName is overwritten below.
    dialogShows.push_back({kind, dialog});
    // Without a queued answer the dialog counts as cancelled.
    DialogAnswer answer{kCancelError, {}};
    if (!dialogAnswers.empty()) {
        answer = std::move(dialogAnswers.front());
        dialogAnswers.pop_front();
    }
    // With cancelError off, Cancel returns 0 just like a choice, and the caller can tell them
    // apart only by fileName, which stays as it was.
    if (answer.error == kCancelError && !dialog.cancelError) return 0;
    // Only success writes the name; after Cancel or another error the proposed one remains.
    if (answer.error == 0) dialog.fileName = answer.fileName;
    return answer.error;
}

// Open and save share one dialog object and one answer queue, so answers must be queued in the
// order the dialogs appear, whichever kind they are.
int FakeWindow::showOpen() {
    return show("open");
}
int FakeWindow::showSave() {
    return show("save");
}

}  // namespace mokuren::testing
