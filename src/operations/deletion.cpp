// Deleting the selected entries from the archive, one "d" command each, and taking their lines
// out of the list instead of listing the archive again.
#include <vector>

#include "app/form1.h"
#include "app/operation_run.h"
#include "archiver/command_text.h"
#include "operations/path_rules.h"

namespace mokuren {

void Form1::DeleteSelected() {
    prepareOutput();
    window_.setMousePointer(MousePointer::Hourglass);

    // The folder argument comes from whatever the last file dialog left in CMDialog1; the
    // library ignores it, but the command keeps its shape.
    const int count = window_.listCount();
    std::vector<bool> deleted(count > 0 ? static_cast<std::size_t>(count) : 0, false);
    {
        // One progress panel for all the commands. Cancel abandons the rewrite in hand (the
        // archive keeps that entry, and its line stays) and starts no other.
        const auto [entries, bytes] = entryTotals(true);
        OperationRun run(window_, platform_, entries, bytes);
        for (int i = 0; i <= count - 2; ++i) {
            if (!window_.listSelected(i)) continue;
            const std::string name = EntryName(i);
            if (!run.beginStep(name, 1, entryBytes(i))) break;
            const std::string folder = FolderSlash(window_.CMDialog1().fileName);
            if (UnLha(deleteCommand(ArchivePath, folder, entrySelector(i))) != 0) {
                if (!run.cancelled()) showError();
            } else {
                deleted[static_cast<std::size_t>(i)] = true;
                // The entries behind it have moved up one place in the archive.
                Entries.entryDeleted(i);
            }
            run.endStep();
        }
    }

    // Only lines whose entry really left the archive go, so the list never hides an entry that
    // is still there; a failed line keeps its selection. From the end, so that the indices still
    // to visit stay valid.
    for (int i = count - 2; i >= 0; --i)
        if (deleted[static_cast<std::size_t>(i)]) removeLine(i);

    window_.setMousePointer(MousePointer::Default);
}

}  // namespace mokuren
