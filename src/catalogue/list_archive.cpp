// The listing run: the archive's list text to the clipboard and, parsed, into List1.
#include <algorithm>
#include <cstring>

#include "app/form1.h"
#include "app/operation_run.h"
#include "archiver/command_text.h"

namespace mokuren {

void Form1::ListArchive() {
    window_.setTitle(std::string(kListingTitle) + ArchivePath);
    clearList();
    OutputSize = ARCHIVER_OUTPUT_SIZE;
    window_.setMousePointer(MousePointer::Hourglass);
    // The whole text, however long: a fixed buffer would silently drop the entries past it.
    // A large archive shows its progress; a listing is not cancelled, since a list cut short
    // would pass for the archive's contents.
    std::string text;
    std::int16_t result = 0;
    {
        OperationRun run(window_, platform_, 0, 0, false);
        (void)run.beginStep("", 0, 0);
        result = platform_.UnLha(listCommand(ArchivePath), text);
        run.endStep();
    }
    // OutputBuffer ends up as a buffer call would leave it: the text's start and a NUL.
    const std::size_t kept = std::min(text.size(), static_cast<std::size_t>(OutputSize) - 1);
    std::memcpy(OutputBuffer.data(), text.data(), kept);
    OutputBuffer.data()[kept] = '\0';
    window_.setClipboardText(text);
    ParseListing(text);
    window_.setMousePointer(MousePointer::Default);
    // A damaged file or one that is no archive must not pass for an empty archive.
    if (result != 0) showError();
}

}  // namespace mokuren
