// The path rules and the destination dialog.
#include "operations/path_rules.h"

#include <lha/codepage.h>

#include "app/form1.h"

namespace mokuren {

std::string StripBackslash(std::string& path, char separator) {
    if (lha::endsInCp932Separator(path, std::string_view(&separator, 1))) path.pop_back();
    return path;
}

std::string FolderOf(std::string_view path, char separator) {
    std::string result;
    const std::size_t last = path.rfind(separator);
    if (last != std::string_view::npos) {
        // A separator only at the very front leaves an empty string here, which the check below
        // turns back into the root: "/x" gives "/".
        result = std::string(path.substr(0, last));
    } else {
        result = std::string(path) + separator;
    }
    // "a/x" comes out as "a/" but "a/b/x" as "a/b", so a caller that needs a fixed ending goes
    // through FolderSlash.
    if (result.find(separator) == std::string::npos) result += separator;
    return result;
}

std::string FolderSlash(std::string_view path, char separator) {
    std::string folder = FolderOf(path, separator);
    // FolderOf ends some results with a separator and others without; taking it off first keeps
    // the append below from doubling it.
    StripBackslash(folder, separator);
    return folder + separator;
}

std::string inFolder(std::string_view folder, std::string_view path, char separator) {
    if (folder.empty() || (!path.empty() && path.front() == separator)) return std::string(path);
    // The extra separator makes FolderOf cut after the folder's last component, not before it:
    // "a/b" becomes "a/b/" and keeps "b".
    return FolderSlash(std::string(folder) + separator, separator) + std::string(path);
}

std::string EntryName(std::string_view line) {
    std::string_view name = line.substr(0, 12);
    const std::size_t first = name.find_first_not_of(' ');
    // A blank column ends here, before npos could reach the arithmetic below.
    if (first == std::string_view::npos) return {};
    const std::size_t last = name.find_last_not_of(' ');
    return std::string(name.substr(first, last - first + 1));
}

std::string baseName(std::string_view path) {
    if (path.size() > 1 && path.back() == '/') path.remove_suffix(1);  // a folder entry "doc/"
    const std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string Form1::ChooseFile(std::string_view initialName, std::string_view filter,
                              std::string_view initialFolder, std::string_view title) {
    CommonDialog& dialog = window_.CMDialog1();
    dialog.fileName = std::string(initialName);
    dialog.filter = std::string(filter);
    dialog.initDir = std::string(initialFolder);
    dialog.dialogTitle = std::string(title);
    dialog.filterIndex = 1;
    dialog.flags = kFlagHideReadOnly;
    dialog.cancelError = true;
    const int error = window_.showSave();
    // The choice also stays in CMDialog1, where the extraction methods and File_Exe read it again
    // for the folder; an empty return stops them.
    return error == 0 ? dialog.fileName : std::string();
}

std::string Form1::EntryName(int index) const {
    if (const CatalogueEntry* entry = Entries.at(index); entry && !entry->fullPath.empty())
        return entry->fullPath;
    // The qualifier is needed because the member of the same name hides the free function.
    return mokuren::EntryName(window_.listText(index));
}

EntrySelector Form1::entrySelector(int index) const {
    const CatalogueEntry* entry = Entries.at(index);
    // The position goes along only when the path alone would not single out the entry; otherwise
    // the selector carries 0.
    if (entry && entry->position != 0 && Entries.pathIsShared(index))
        return EntrySelector{EntryName(index), entry->position};
    return EntrySelector{EntryName(index), 0};
}

std::string Form1::entryFileName(int index) const {
    if (const CatalogueEntry* entry = Entries.at(index); entry && !entry->fullPath.empty())
        return baseName(entry->fullPath);
    return mokuren::EntryName(window_.listText(index));
}

}  // namespace mokuren
