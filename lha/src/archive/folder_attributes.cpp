// Finding the files that hold a folder's extended attributes.
#include "archive/folder_attributes.h"

#include <string_view>
#include <unordered_map>

#include "archive/path_hash.h"

namespace lha {

std::vector<bool> folderAttributeFiles(const std::vector<Entry>& entries) {
    std::vector<bool> marked(entries.size(), false);
    // Each folder of a later entry by the hash of its path, with one path that has it: memory
    // and time in proportion to the paths' length however deep they are. A hash that two paths
    // share keeps the first; a file it hides is then extracted, as without this rule.
    struct Witness {
        std::size_t entry;
        std::size_t length;
    };
    std::unordered_map<std::uint64_t, Witness> laterFolders;
    for (std::size_t i = entries.size(); i-- > 0;) {
        const Entry& e = entries[i];
        if (!e.isDirectory && !e.isSymlink) {
            if (auto it = laterFolders.find(pathHash(e.path)); it != laterFolders.end()) {
                const Witness& w = it->second;
                marked[i] = std::string_view(entries[w.entry].path).substr(0, w.length) == e.path;
            }
        }
        if (e.isDirectory) laterFolders.try_emplace(pathHash(e.path), Witness{i, e.path.size()});
        forEachFolderOf(e.path, [&](std::uint64_t hash, std::size_t length) {
            laterFolders.try_emplace(hash, Witness{i, length});
        });
    }
    return marked;
}

}  // namespace lha
