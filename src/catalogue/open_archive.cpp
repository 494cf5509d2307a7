// The OPEN command: choose an archive in the Open dialog and list it.
#include "app/form1.h"

namespace mokuren {

void Form1::OPEN_Click() {
    CommonDialog& dialog = window_.CMDialog1();
    dialog.filter = std::string(text::kOpenFilter);
    dialog.fileName = "*.LZH";
    dialog.dialogTitle = std::string(text::kOpenTitle);
    dialog.filterIndex = 1;
    dialog.flags = kFlagHideReadOnly | kFlagOverwritePrompt;
    dialog.cancelError = true;
    const int error = window_.showOpen();
    if (error == 0) {
        ArchivePath = dialog.fileName;
    } else if (error == kCancelError) {
        ArchivePath.clear();
    }
    if (!ArchivePath.empty()) ListArchive();
}

}  // namespace mokuren
