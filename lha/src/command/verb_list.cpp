// "l ARCHIVE": the list text (see list_format.h).
#include <algorithm>

#include "command/archive_session.h"
#include "command/list_format.h"
#include "command/verbs.h"

namespace lha {

std::int16_t runList(const Request& request, CommandOutput& output) {
    if (!request.names.empty() || request.hasBaseFolder) {
        output.fail(result::kBadCommand, "l: takes only the archive");
        return output.result();
    }
    auto reader = openArchive(request.archive, output);
    if (!reader) return output.result();
    const auto& entries = reader->entries();
    output.progressStart(entries.size(), 0);
    std::string& text = output.text();
    text.reserve(text.size() + 128 * (entries.size() + 4));
    text += formatListHeader();
    text += formatSeparator();
    std::uint64_t originalTotal = 0, packedTotal = 0;
    std::int64_t newest = 0;
    std::size_t position = 0;
    for (const Entry& entry : entries) {
        text += formatEntryLine(entry, ++position);
        originalTotal += entry.originalSize;
        packedTotal += entry.packedSize;
        newest = std::max(newest, entry.mtime);
        output.progressEntryDone();
    }
    text += formatSeparator();
    text += formatTotalsLine(entries.size(), originalTotal, packedTotal, newest);
    reportWalk(*reader, request.archive, output);
    output.progressFinish();
    return output.result();
}

}  // namespace lha
