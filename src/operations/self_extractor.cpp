// Making a self-extracting program from the archive, in a folder chosen in the Save As dialog.
#include "app/form1.h"
#include "archiver/command_text.h"
#include "operations/operation_texts.h"
#include "operations/path_rules.h"

namespace mokuren {

void Form1::File_Exe() {
    // The part before the first "." of the whole path, even one in a folder name; only the
    // chosen folder reaches the library, which names the file after the archive itself. A path
    // without any "." proposes ".EXE" alone.
    const std::size_t dot = ArchivePath.find('.');
    const std::string proposed =
        (dot == std::string::npos ? std::string() : ArchivePath.substr(0, dot)) + ".EXE";
    const std::string chosen =
        ChooseFile(proposed, kExeFilter, FolderSlash(ArchivePath), kExeTitle);
    if (chosen.empty()) return;

    prepareOutput();
    window_.setMousePointer(MousePointer::Hourglass);
    const std::string folder = FolderSlash(window_.CMDialog1().fileName);
    if (UnLha(selfExtractCommand(ArchivePath, folder)) != 0) showError();
    window_.setMousePointer(MousePointer::Default);
}

}  // namespace mokuren
