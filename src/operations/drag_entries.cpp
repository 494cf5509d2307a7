// Dragging lines out of the list: their entries are extracted as Extract does, into a folder of
// the drag's own, and handed to the drop target as files.
#include <string>
#include <vector>

#include "app/form1.h"
#include "operations/path_rules.h"

namespace mokuren {

void Form1::List1_DragStart() {
    const std::vector<int> lines = selectedEntryLines();
    if (lines.empty()) return;

    // A folder of this drag's own inside this user's private temporary folder: the target
    // copies from it, and nothing else is ever extracted there.
    const std::string privateFolder = platform_.privateFolderIn(FolderSlash(ReadmePath));
    const std::string folder = privateFolder.empty()
                                   ? std::string()
                                   : platform_.makeTemporaryFolder(privateFolder, "mokuren-drag-");
    if (folder.empty()) {
        showError();
        return;
    }

    prepareOutput();
    window_.setMousePointer(MousePointer::Hourglass);
    const bool done = extractLines(lines, folder + kPathSeparator);
    window_.setMousePointer(MousePointer::Default);
    // What failed was reported; what came out is still dragged. A cancelled drag has nothing.
    const std::vector<std::string> items =
        done ? platform_.folderItems(folder) : std::vector<std::string>();
    if (!items.empty() && window_.dragFiles(items)) {
        // The target may copy after the drop has ended (file managers copy in the background),
        // so the folder stays until the program ends.
        dragFolders_.push_back(folder);
        return;
    }
    platform_.removeTree(folder);
}

void Form1::Form_Unload() {
    for (const auto& folder : dragFolders_) platform_.removeTree(folder);
    dragFolders_.clear();
}

}  // namespace mokuren
