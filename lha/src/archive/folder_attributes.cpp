// Finding the files that hold a folder's extended attributes.
#include "archive/folder_attributes.h"

#include <string>
#include <unordered_set>

namespace lha {

// Walks the entries backwards while collecting every folder named so far, so one pass tells
// whether a file's path is used as a folder further on.
std::vector<bool> folderAttributeFiles(const std::vector<Entry>& entries) {
    std::vector<bool> marked(entries.size(), false);
    std::unordered_set<std::string> laterFolders;
    for (std::size_t i = entries.size(); i-- > 0;) {
        const Entry& e = entries[i];
        if (!e.isDirectory && !e.isSymlink && laterFolders.count(e.path) != 0) marked[i] = true;
        if (e.isDirectory) laterFolders.insert(e.path);
        // A path a/b/c adds a and a/b, as a folder may have no entry of its own.
        for (auto slash = e.path.find('/'); slash != std::string::npos;
             slash = e.path.find('/', slash + 1))
            laterFolders.insert(e.path.substr(0, slash));
    }
    return marked;
}

}  // namespace lha
