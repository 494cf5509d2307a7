// Extracting the selected entries, or all of them, into a folder chosen in the Save As dialog.
#include "app/form1.h"
#include "app/operation_run.h"
#include "archiver/command_text.h"
#include "operations/operation_texts.h"
#include "operations/path_rules.h"

namespace mokuren {

void Form1::ExtractSelected() {
    // The totals line (the last one) is never an entry, so it is never looked at.
    const int count = window_.listCount();
    int first = -1;
    for (int i = 0; i < count - 1 && first < 0; ++i)
        if (window_.listSelected(i)) first = i;
    if (first < 0) return;

    const std::string chosen = ChooseFile(entryFileName(first), text::kAllFilesFilter,
                                          FolderSlash(ArchivePath), kExtractTitle);
    if (chosen.empty()) return;

    prepareOutput();
    window_.setMousePointer(MousePointer::Hourglass);
    {
        // One progress panel for all the commands; Cancel stops the command in hand (its file
        // is discarded) and starts no other.
        const auto [entries, bytes] = entryTotals(true);
        OperationRun run(window_, platform_, entries, bytes);
        for (int i = 0; i <= count - 2; ++i) {
            if (!window_.listSelected(i)) continue;
            const std::string name = EntryName(i);
            if (!run.beginStep(name, 1, entryBytes(i))) break;
            const std::string folder = FolderSlash(window_.CMDialog1().fileName);
            if (UnLha(extractCommand(ArchivePath, folder, entrySelector(i))) != 0 &&
                !run.cancelled())
                showError();
            run.endStep();
        }
    }
    window_.setMousePointer(MousePointer::Default);
}

void Form1::ExtractAll() {
    // With only the totals line this proposes that line's name column, as the original does; an
    // empty list (the menu item is disabled then) proposes nothing.
    const std::string proposed = window_.listCount() > 0 ? entryFileName(0) : std::string();
    const std::string chosen =
        ChooseFile(proposed, text::kAllFilesFilter, FolderSlash(ArchivePath), kExtractTitle);
    if (chosen.empty()) return;

    prepareOutput();
    window_.setMousePointer(MousePointer::Hourglass);
    {
        const auto [entries, bytes] = entryTotals(false);
        OperationRun run(window_, platform_, entries, bytes);
        if (run.beginStep("", entries, bytes)) {
            const std::string folder = FolderSlash(window_.CMDialog1().fileName);
            if (UnLha(extractAllCommand(ArchivePath, folder)) != 0 && !run.cancelled()) showError();
            run.endStep();
        }
    }
    window_.setMousePointer(MousePointer::Default);
}

}  // namespace mokuren
