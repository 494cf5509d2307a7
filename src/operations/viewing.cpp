// Viewing the selected entries: each is extracted into the temporary folder and handed to the
// text viewer, one after another.
#include <lha/command_text.h>

#include "app/form1.h"
#include "app/operation_run.h"
#include "archiver/command_text.h"
#include "operations/path_rules.h"
#include "operations/viewer_command.h"

namespace mokuren {

void Form1::ViewSelected() {
    prepareOutput();
    window_.setMousePointer(MousePointer::Hourglass);

    {
        const int count = window_.listCount();
        const auto [entries, bytes] = entryTotals(true);
        OperationRun run(window_, platform_, entries, bytes);
        std::string folder;  // set up at the first selected entry: nothing is created otherwise
        for (int i = 0; i <= count - 2; ++i) {
            if (!window_.listSelected(i)) continue;
            // A folder has no text to show: the viewer would only report an error.
            if (const CatalogueEntry* entry = Entries.at(i); entry && entry->isFolder()) continue;
            if (folder.empty()) {
                // Names in a folder that others can write are predictable: use this user's private
                // folder inside it. Without a safe folder nothing can be viewed.
                folder = platform_.privateFolderIn(FolderSlash(ReadmePath));
                if (folder.empty()) {
                    showError();
                    break;
                }
                if (folder.back() != kPathSeparator) folder += kPathSeparator;
            }
            const std::string name = EntryName(i);
            if (!run.beginStep(name, 1, entryBytes(i))) break;
            const std::int16_t result =
                UnLha(extractCommand(ArchivePath, folder, entrySelector(i)));
            run.endStep();
            if (result != 0) {
                // A failed extraction may leave an older file of that name behind: do not show it.
                // A cancelled one is no error, and nothing after it is viewed.
                if (run.cancelled()) break;
                showError();
                continue;
            }
            const std::string viewer =
                ViewerPath.empty() ? lha::quoteArgument(platform_.ownTextViewer()) : ViewerPath;
            const std::vector<std::string> argv = viewerArguments(viewer, folder + name);
            if (argv.empty() || !platform_.startProgram(argv)) showError();
        }
    }

    window_.setMousePointer(MousePointer::Default);
}

}  // namespace mokuren
