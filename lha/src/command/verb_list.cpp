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
    // Each line is written as the walk reads its entry and no entry is kept: memory grows with
    // the text alone. The heading waits for the first entry, so that an archive that cannot be
    // opened gives its failure line only.
    bool headed = false;
    auto heading = [&] {
        if (headed) return;
        output.write(formatListHeader());
        output.write(formatSeparator());
        headed = true;
    };
    std::uint64_t originalTotal = 0, packedTotal = 0;
    std::int64_t newest = 0;
    std::size_t count = 0;
    output.progressStart(0, 0);
    auto reader = openArchive(
        request.archive,
        [&](const Entry& entry) {
            heading();
            output.write(formatEntryLine(entry, ++count));
            originalTotal += entry.originalSize;
            packedTotal += entry.packedSize;
            newest = std::max(newest, entry.mtime);
            output.progressEntryDone();
            return true;
        },
        output);
    if (!reader) return output.result();
    heading();
    output.write(formatSeparator());
    output.write(formatTotalsLine(count, originalTotal, packedTotal, newest));
    reportWalk(*reader, request.archive, output);
    output.progressFinish();
    return output.result();
}

}  // namespace lha
