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
    extractLines(selectedEntryLines(), FolderSlash(window_.CMDialog1().fileName));
    window_.setMousePointer(MousePointer::Default);
}

bool Form1::extractLines(const std::vector<int>& lines, const std::string& folderSlash) {
    // One progress panel for all the commands; Cancel stops the command in hand (its file in
    // hand is discarded, those done stay) and starts no other. The entries go in as few
    // commands as the command text allows: each command scans the whole archive.
    std::uint64_t bytes = 0;
    for (const int i : lines) bytes += entryBytes(i);
    OperationRun run(window_, platform_, lines.size(), bytes);
    const std::string prefix = extractPrefix(ArchivePath, folderSlash);
    std::size_t from = 0;
    while (from < lines.size()) {
        std::size_t end = from;
        const std::string command = batchCommand(prefix, lines, from, end);
        std::uint64_t batchBytes = 0;
        for (std::size_t k = from; k < end; ++k) batchBytes += entryBytes(lines[k]);
        if (!run.beginStep(end - from == 1 ? EntryName(lines[from]) : std::string(), end - from,
                           batchBytes))
            break;
        // The engine goes on past an entry that fails; "err" once for the command.
        if (UnLha(command) != 0 && !run.cancelled()) showError();
        run.endStep();
        if (run.cancelled()) break;
        from = end;
    }
    return !run.cancelled();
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
