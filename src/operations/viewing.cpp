// Viewing the selected entries: each is extracted into the temporary folder, one after another,
// and handed to the text viewer.
#include <lha/command_text.h>

#include <string>
#include <vector>

#include "app/form1.h"
#include "app/operation_run.h"
#include "archiver/command_text.h"
#include "operations/operation_texts.h"
#include "operations/path_rules.h"
#include "operations/viewer_command.h"

namespace mokuren {

void Form1::ViewSelected() {
    // A folder has no text to show: the viewer would only report an error.
    std::vector<int> lines;
    for (const int i : selectedEntryLines())
        if (const CatalogueEntry* entry = Entries.at(i); !entry || !entry->isFolder())
            lines.push_back(i);
    // Each viewer is a window of its own: hundreds at once are asked for first.
    if (lines.size() > static_cast<std::size_t>(kViewersWithoutQuestion) &&
        !window_.askOkCancel(std::to_string(lines.size()) + std::string(kManyViewersQuestion)))
        return;

    prepareOutput();
    window_.setMousePointer(MousePointer::Hourglass);

    // The viewers start once every entry is out and the progress panel has gone: started in
    // between, their windows covered the panel, and Escape went to them instead of Cancel.
    std::vector<std::vector<std::string>> viewers;
    {
        std::uint64_t bytes = 0;
        for (const int i : lines) bytes += entryBytes(i);
        OperationRun run(window_, platform_, lines.size(), bytes);
        std::string folder;  // set up at the first entry: nothing is created otherwise
        for (const int i : lines) {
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
                // A cancelled one is no error, and nothing after it is extracted.
                if (run.cancelled()) break;
                showError();
                continue;
            }
            const std::string viewer =
                ViewerPath.empty() ? lha::quoteArgument(platform_.ownTextViewer()) : ViewerPath;
            viewers.push_back(viewerArguments(viewer, folder + name));
        }
    }
    // The entries extracted before a Cancel are shown: they are out already.
    for (const auto& argv : viewers)
        if (argv.empty() || !platform_.startProgram(argv)) showError();

    window_.setMousePointer(MousePointer::Default);
}

}  // namespace mokuren
