// Start-up: the text viewer, the temporary path, the library's cursor mode and the command line.
#include <algorithm>

#include "app/form1.h"
#include "operations/path_rules.h"

namespace mokuren {

namespace {

// ".LZH", or on this platform the equally common ".LHA", anywhere in the text (any case).
bool namesAnArchive(std::string_view text) {
    std::string upper(text);
    std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) {
        return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    });
    return upper.find(".LZH") != std::string::npos || upper.find(".LHA") != std::string::npos;
}

std::string joinWords(const std::vector<std::string>& words) {
    std::string text;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0) text += ' ';
        text += words[i];
    }
    return text;
}

}  // namespace

void Form1::Form_Load() {
    std::string folder = platform_.currentFolder();
    const std::string found = platform_.findFirstFile(folder, "*.txt");

    ViewerPath.assign(100, ' ');
    if (found.empty()) {
        // The lookup goes by an existing document, so give it one for a moment. A file of that
        // name that start-up did not create is neither replaced nor deleted, and an unknown
        // current folder gets no probe (it would land in the root folder).
        const bool known = !folder.empty();
        const std::string probe = StripBackslash(folder) + kPathSeparator + "test.txt";
        const bool created = known && platform_.createProbeFile(probe);
        ViewerPath = platform_.findExecutable("test.txt", folder);
        if (created) platform_.deleteFile(probe);
    } else {
        ViewerPath = platform_.findExecutable(found, folder);
    }
    if (const std::size_t nul = ViewerPath.find('\0'); nul != std::string::npos)
        ViewerPath.resize(nul);

    // TMP, then TMPDIR, then /tmp: the root folder is never a usable temporary folder here.
    std::string tmp = platform_.environment("TMP").value_or("");
    if (tmp.empty()) tmp = platform_.environment("TMPDIR").value_or("");
    if (tmp.empty()) tmp = "/tmp";
    ReadmePath = tmp + kPathSeparator + "readme.txt";

    platform_.UnLhaSetCursorMode(1);

    // The shell or the file manager has cut the arguments already: each is one word, spaces kept.
    openOrPack(platform_.commandLineWords());
}

void Form1::openOrPack(const std::vector<std::string>& words) {
    const std::string argumentText = joinWords(words);
    if (argumentText.empty()) return;
    const std::int16_t count = storeArgWords(words);
    if (count == 1 && namesAnArchive(argumentText)) {
        // Made whole here, once: every dialog starts in the archive's folder.
        ArchivePath = inFolder(platform_.currentFolder(), argumentText);
        ListArchive();
        return;
    }
    AddArgFiles(count);
}

}  // namespace mokuren
