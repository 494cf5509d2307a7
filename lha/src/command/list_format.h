// The list text of "l": fixed columns that the program cuts by byte position, then a TAB tail
// with exact sizes and the full path.
//
//   pos 1-2 spaces | 3-14 name | 17-24 original | 27-34 packed | 36-41 ratio | 43-50 YY-MM-DD
//   | 52-59 HH:MM:SS | 60 TAB, original TAB packed TAB escaped path TAB position | LF
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "header/entry.h"

namespace lha {

// Header lines (no '-' in them) and the separator line.
std::string formatListHeader();
std::string formatSeparator();

// One entry line, ending in a line feed; `position` counts entries in archive order from 1.
// Times are shown in local time.
std::string formatEntryLine(const Entry& entry, std::size_t position);

// The totals line: the number of entries in the name field and summed sizes. `newestMtime` is
// shown in the date and time fields (blank when there are no entries).
std::string formatTotalsLine(std::uint64_t entryCount, std::uint64_t originalTotal,
                             std::uint64_t packedTotal, std::int64_t newestMtime);

// Pieces, exposed for tests.
std::string formatSizeField(std::uint64_t size);                        // 8 bytes, right-aligned
std::string formatRatio(std::uint64_t packed, std::uint64_t original);  // 6 bytes
std::string formatNameField(std::string_view exactFileName);            // 12 bytes
// escapeOutputText() with every 0x5C that starts no \u{X} escape written \x5C.
std::string escapeListPath(std::string_view path);

}  // namespace lha
