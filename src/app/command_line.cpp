// The command line: its words, and packing them into an archive chosen in a Save As dialog.
#include "app/form1.h"
#include "app/operation_run.h"
#include "archiver/command_text.h"

#include <algorithm>

namespace mokuren {

namespace {
// Word `count` (from 1) goes to its slot, or past the 20 slots.
void storeWord(ArgWordTable& table, int count, std::string word) {
    if (count <= ArgWordTable::kSlots) {
        table.slots[static_cast<std::size_t>(count - 1)] = std::move(word);
    } else {
        table.beyond.push_back(std::move(word));
    }
}
}  // namespace

std::int16_t Form1::SplitArgs(std::string_view text) {
    ArgWords.beyond.clear();
    int count = 0;
    std::size_t p = 0;
    for (std::size_t q = text.find(' '); q != std::string_view::npos; q = text.find(' ', p)) {
        storeWord(ArgWords, ++count, std::string(text.substr(p, q - p)));
        p = q + 1;
    }
    storeWord(ArgWords, ++count, std::string(text.substr(p)));
    return static_cast<std::int16_t>(count);
}

std::int16_t Form1::storeArgWords(const std::vector<std::string>& words) {
    ArgWords.beyond.clear();
    int count = 0;
    for (const auto& word : words) {
        if (count == INT16_MAX) break;
        storeWord(ArgWords, ++count, word);
    }
    return static_cast<std::int16_t>(count);
}

void Form1::AddArgFiles(std::int16_t n) {
    CommonDialog& dialog = window_.CMDialog1();
    dialog.filter = std::string(text::kAddFilter);
    dialog.fileName = "*.LZH";
    dialog.defaultExt = "LZH";
    dialog.initDir = ArgWords[1];
    dialog.dialogTitle = std::string(text::kAddTitle);
    dialog.filterIndex = 1;
    dialog.flags = kFlagHideReadOnly;
    dialog.cancelError = true;
    if (window_.showSave() != 0) return;
    // One progress panel for all the files (their sizes are the archiver's to learn); Cancel
    // abandons the rewrite in hand, which leaves the archive as it was, and adds no more.
    OperationRun run(window_, platform_, static_cast<std::uint64_t>(std::max<int>(n, 0)), 0);
    for (int i = 1; i <= n; ++i) {
        if (!run.beginStep(ArgWords[i], 1, 0)) break;
        if (UnLha(addCommand(dialog.fileName, ArgWords[i])) != 0 && !run.cancelled()) showError();
        run.endStep();
    }
}

}  // namespace mokuren
