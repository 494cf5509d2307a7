// Making a self-extracting program from the archive, in a folder chosen in the Save As dialog.
#include "app/form1.h"
#include "app/operation_run.h"
#include "archiver/command_text.h"
#include "operations/operation_texts.h"
#include "operations/path_rules.h"

namespace mokuren {

void Form1::File_Exe() {
    // The archive's path with ".EXE" for the file name's extension. Only the file name counts:
    // hidden and dotted folders ("~/.cache", "dot.dir") are common here, and a name that only
    // starts with a dot has no extension. Only the chosen folder reaches the library, which
    // names the file after the archive itself. ("." and "/" are never CP932 trail bytes.)
    const std::size_t nameStart = ArchivePath.rfind(kPathSeparator) + 1;  // npos + 1 == 0
    const std::size_t dot = ArchivePath.rfind('.');
    const bool hasExtension = dot != std::string::npos && dot > nameStart;
    const std::string proposed = (hasExtension ? ArchivePath.substr(0, dot) : ArchivePath) + ".EXE";
    const std::string chosen =
        ChooseFile(proposed, kExeFilter, FolderSlash(ArchivePath), kExeTitle);
    if (chosen.empty()) return;

    prepareOutput();
    window_.setMousePointer(MousePointer::Hourglass);
    {
        // One command over the whole archive; Cancel abandons the program file being written.
        const auto [entries, bytes] = entryTotals(false);
        OperationRun run(window_, platform_, entries, bytes);
        if (run.beginStep(baseName(ArchivePath), entries, bytes)) {
            const std::string folder = FolderSlash(window_.CMDialog1().fileName);
            if (UnLha(selfExtractCommand(ArchivePath, folder)) != 0 && !run.cancelled())
                showError();
            run.endStep();
        }
    }
    window_.setMousePointer(MousePointer::Default);
}

}  // namespace mokuren
