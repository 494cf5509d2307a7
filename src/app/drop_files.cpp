// Files dropped on the list from a file manager.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "app/form1.h"
#include "app/operation_run.h"
#include "archiver/command_text.h"
#include "operations/operation_texts.h"
#include "operations/path_rules.h"

namespace mokuren {

std::size_t Form1::entriesReplacedBy(
    const std::vector<std::pair<std::string, std::vector<std::string>>>& byFolder) const {
    // A file replaces the entry of its name; a folder, every entry below its name (the entry of a
    // file that is not there any more goes as well, since the names below it are not known here).
    std::size_t replaced = 0;
    for (int i = 0; i <= window_.listCount() - 2; ++i) {
        const CatalogueEntry* entry = Entries.at(i);
        if (entry == nullptr) continue;
        const std::string& stored = entry->fullPath;
        const auto below = [&](const std::string& name) {
            return stored == name ||
                   (stored.size() > name.size() && stored.compare(0, name.size(), name) == 0 &&
                    stored[name.size()] == kPathSeparator);
        };
        for (const auto& group : byFolder) {
            if (std::any_of(group.second.begin(), group.second.end(), below)) {
                ++replaced;
                break;
            }
        }
    }
    return replaced;
}

void Form1::List1_Drop(const std::vector<std::string>& paths) {
    if (paths.empty()) return;
    if (ArchivePath.empty()) {
        openOrPack(paths);
        return;
    }
    // Each file is stored under its own name (a folder with its tree), as a file manager shows
    // it: the files of one folder go in commands run from that folder. The archive is named in
    // full, since its path may be relative to the program's own current folder.
    std::vector<std::pair<std::string, std::vector<std::string>>> byFolder;
    for (const std::string& path : paths) {
        std::string whole = path;  // a folder's path may end in its separator
        StripBackslash(whole);
        const std::string folder = FolderOf(whole);
        const std::string name = baseName(whole);
        if (name.empty()) continue;
        if (byFolder.empty() || byFolder.back().first != folder) byFolder.push_back({folder, {}});
        byFolder.back().second.push_back(name);
    }
    // "a" replaces an entry of the same path without a word: the entry may be the only copy of
    // what it holds, and the dropped file an older one, so the user is asked first.
    if (const std::size_t replaced = entriesReplacedBy(byFolder);
        replaced > 0 &&
        !window_.askOkCancel(std::to_string(replaced) + std::string(kReplaceByDropQuestion)))
        return;

    const std::string archive = inFolder(platform_.currentFolder(), ArchivePath);

    prepareOutput();
    window_.setMousePointer(MousePointer::Hourglass);
    {
        OperationRun run(window_, platform_, paths.size(), 0);
        const std::string prefix = addPrefix(archive);
        for (const auto& [folder, names] : byFolder) {
            std::size_t from = 0;
            while (from < names.size() && !run.cancelled()) {
                std::string command = prefix;
                std::size_t end = from;
                while (end < names.size()) {
                    const std::string word = fileArgument(names[end]);
                    if (end > from && command.size() + 1 + word.size() > kCommandTextLimit) break;
                    command += ' ' + word;
                    ++end;
                }
                if (!run.beginStep(end - from == 1 ? names[from] : std::string(), end - from, 0))
                    break;
                const std::int16_t result =
                    platform_.UnLhaIn(folder, command, OutputBuffer.data(), OutputSize);
                if (result != 0 && !run.cancelled()) showError();
                run.endStep();
                from = end;
            }
            if (run.cancelled()) break;
        }
    }
    // What the archive holds now, whatever was added before a failure or a Cancel.
    ListArchive();
    window_.setMousePointer(MousePointer::Default);
}

}  // namespace mokuren
