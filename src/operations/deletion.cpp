// Deleting the selected entries from the archive in as few "d" commands as the command text
// allows, and taking their lines out of the list instead of listing the archive again.
#include <lha/unlha.h>

#include <algorithm>
#include <vector>

#include "app/form1.h"
#include "app/operation_run.h"
#include "archiver/command_text.h"
#include "operations/path_rules.h"

namespace mokuren {
namespace {

// "d" deletes all its entries or none. These results blame one of the entries, so the others
// may still go without it; any other failure (the archive busy, unreadable, unwritable) would
// fail every part of the command alike.
bool failsForOneEntry(std::int16_t result) {
    return result == lha::result::kNoMatch || result == lha::result::kAmbiguousName ||
           result == lha::result::kNameEncoding;
}

// The entries of `lines` leave the catalogue and their lines join `deleted`.
void noteDeleted(Form1& form, const std::vector<int>& lines, std::vector<int>& deleted) {
    form.Entries.entriesDeleted(lines);
    deleted.insert(deleted.end(), lines.begin(), lines.end());
}

// A command for several entries failed because of one of them: each half is tried on its own,
// and so on down to single entries, so that every entry that could go goes, as when each had a
// command of its own. Only the entries that fail alone keep their lines.
void deleteHalves(Form1& form, std::string_view prefix, const std::vector<int>& lines,
                  OperationRun& run, std::vector<int>& deleted) {
    const auto middle = lines.begin() + static_cast<std::ptrdiff_t>(lines.size() / 2);
    for (const std::vector<int>& half :
         {std::vector<int>(lines.begin(), middle), std::vector<int>(middle, lines.end())}) {
        if (half.empty() || run.cancelled()) continue;
        std::size_t end = 0;
        const std::string command = form.batchCommand(prefix, half, 0, end);
        const std::int16_t result = form.UnLha(command);
        if (result == 0)
            noteDeleted(form, half, deleted);
        else if (half.size() > 1 && failsForOneEntry(result) && !run.cancelled())
            deleteHalves(form, prefix, half, run, deleted);
    }
}

}  // namespace

void Form1::DeleteSelected() {
    prepareOutput();
    window_.setMousePointer(MousePointer::Hourglass);

    const std::vector<int> selected = selectedEntryLines();
    std::vector<int> deleted;
    {
        // One progress panel for all the commands. Cancel abandons the rewrite in hand (the
        // archive keeps its entries, and their lines stay) and starts no other.
        const auto [entries, bytes] = entryTotals(true);
        OperationRun run(window_, platform_, entries, bytes);
        // The folder argument comes from whatever the last file dialog left in CMDialog1; the
        // library ignores it, but the command keeps its shape.
        const std::string prefix =
            deletePrefix(ArchivePath, FolderSlash(window_.CMDialog1().fileName));
        std::size_t from = 0;
        while (from < selected.size()) {
            std::size_t end = from;
            const std::string command = batchCommand(prefix, selected, from, end);
            const std::vector<int> batch(selected.begin() + static_cast<std::ptrdiff_t>(from),
                                         selected.begin() + static_cast<std::ptrdiff_t>(end));
            std::uint64_t batchBytes = 0;
            for (const int i : batch) batchBytes += entryBytes(i);
            if (!run.beginStep(batch.size() == 1 ? EntryName(batch.front()) : std::string(),
                               batch.size(), batchBytes))
                break;
            const std::int16_t result = UnLha(command);
            if (result == 0) {
                noteDeleted(*this, batch, deleted);
            } else if (!run.cancelled()) {
                if (batch.size() > 1 && failsForOneEntry(result))
                    deleteHalves(*this, prefix, batch, run, deleted);
                // Once for the command, however many of its entries stayed.
                showError();
            }
            run.endStep();
            if (run.cancelled()) break;
            from = end;
        }
    }

    // Only lines whose entry really left the archive go, so the list never hides an entry that
    // is still there; a failed line keeps its selection.
    std::sort(deleted.begin(), deleted.end());
    removeLines(deleted);

    window_.setMousePointer(MousePointer::Default);
}

}  // namespace mokuren
