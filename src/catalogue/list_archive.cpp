// The listing run: the archive's list text to the clipboard and, parsed, into List1.
#include <algorithm>
#include <cstring>

#include "app/form1.h"
#include "archiver/command_text.h"

namespace mokuren {

void Form1::ListArchive() {
    window_.setTitle(std::string(kListingTitle) + ArchivePath);
    clearList();
    OutputSize = ARCHIVER_OUTPUT_SIZE;
    window_.setMousePointer(MousePointer::Hourglass);
    // The whole text, however long: a fixed buffer would silently drop the entries past it.
    std::string text;
    const std::int16_t result = platform_.UnLha(listCommand(ArchivePath), text);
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
