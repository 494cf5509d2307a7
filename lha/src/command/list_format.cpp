// List line formatting; see list_format.h for the byte positions.
#include "command/list_format.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "command/command_output.h"
#include "lha/codepage.h"

namespace lha {
namespace {

// Builds the text of a listing: header, separator, one line for each entry and a totals line.
// Entry and totals lines share fixedPart, which joins padded fields into 59 bytes, and then add a
// TAB tail with the exact sizes. The field helpers pad or cut to a set byte width, so a long value
// cannot shift the columns after it. No state is kept between calls.
constexpr std::uint64_t kMaxFieldSize = 99999999;

// Text that is too long keeps its first `width` bytes even when right-aligned, so a number would
// lose its low digits; callers must limit numbers first.
void appendPadded(std::string& line, std::string_view text, std::size_t width, bool right) {
    if (text.size() >= width) {
        line.append(text.substr(0, width));
        return;
    }
    if (right) line.append(width - text.size(), ' ');
    line.append(text);
    if (!right) line.append(width - text.size(), ' ');
}

void appendDateTime(std::string& line, std::int64_t mtime, bool blank) {
    if (blank) {
        line.append(17, ' ');
        return;
    }
    std::time_t t = static_cast<std::time_t>(mtime);
    std::tm tm{};
    // If the conversion fails, the zeroed tm prints as "00-01-00 00:00:00", which still fills the
    // 17 bytes.
    if (localtime_r(&t, &tm) == nullptr) tm = std::tm{};
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02d-%02d-%02d %02d:%02d:%02d", (tm.tm_year + 1900) % 100,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    line.append(buffer, 17);
}

// The name field must arrive already 12 bytes wide, because it is appended unpadded. The widths
// add up to 2+12+2+8+2+8+1+6+1+17 = 59.
std::string fixedPart(std::string_view nameField, std::uint64_t original, std::uint64_t packed,
                      std::int64_t mtime, bool blankTime) {
    std::string line = "  ";                 // 1-2
    line += nameField;                       // 3-14
    line += "  ";                            // 15-16
    line += formatSizeField(original);       // 17-24
    line += "  ";                            // 25-26
    line += formatSizeField(packed);         // 27-34
    line += ' ';                             // 35
    line += formatRatio(packed, original);   // 36-41
    line += ' ';                             // 42
    appendDateTime(line, mtime, blankTime);  // 43-59
    return line;
}

}  // namespace

std::string formatSizeField(std::uint64_t size) {
    std::string out;
    // Without the cap, 123456789 would be cut to "12345678" and read as a real size; capped, it
    // shows 99999999.
    appendPadded(out, std::to_string(size > kMaxFieldSize ? kMaxFieldSize : size), 8, true);
    return out;
}

// Works in tenths of a percent, rounded to nearest: packed 333 of original 1000 gives 333, shown
// as " 33.3%". An original size of 0 gives "  0.0%" whatever the packed size.
std::string formatRatio(std::uint64_t packed, std::uint64_t original) {
    std::uint64_t permille = 0;
    if (original != 0) {
        if (packed >= original * 10 || packed / 10 >= original) {
            permille = 9999;
        } else {
            // Scale both down so packed * 1000 cannot overflow; the ratio barely moves.
            while (packed > (1ull << 50) || original > (1ull << 50)) {
                packed >>= 1;
                original >>= 1;
            }
            permille = original == 0 ? 0 : (packed * 1000 + original / 2) / original;
            // Rounding can still reach 10000, as with packed 99996 of original 10000; "1000.0%"
            // would be 7 bytes and lose its percent sign.
            if (permille > 9999) permille = 9999;
        }
    }
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%3u.%u%%", static_cast<unsigned>(permille / 10),
                  static_cast<unsigned>(permille % 10));
    std::string out;
    appendPadded(out, buffer, 6, true);
    return out;
}

std::string formatNameField(std::string_view exactFileName) {
    // What CP932 cannot show, control bytes and bytes that are not CP932 as "?", cut at 12
    // bytes without splitting a double-byte character.
    const std::string shown = escapeOutputText(cp932ExactToDisplay(exactFileName));
    std::string name;
    for (std::size_t i = 0; i < shown.size();) {
        if (shown.compare(i, 2, "\\x") == 0) {  // an escaped byte
            name += '?';
            i += 4;
            continue;
        }
        // Steps over whole characters, since the second byte of a double-byte character can be
        // 0x5C and must not be taken for the start of an escape.
        const std::size_t width = cp932CharLength(shown, i);
        name.append(shown, i, width);
        i += width;
    }
    // Cut after the replacement, so each "?" counts as one byte. Eleven single bytes followed by a
    // double-byte character are cut to 11, and the padding below adds one space.
    name.resize(cp932PrefixLength(name, 12));
    std::string out;
    appendPadded(out, name, 12, false);
    return out;
}

std::string escapeListPath(std::string_view path) {
    return escapeOutputText(path, true);
}

std::string formatListHeader() {
    return "  Name            Original    Packed  Ratio Date     Time\n";
}

std::string formatSeparator() {
    return std::string(59, '-') + "\n";
}

std::string formatEntryLine(const Entry& entry, std::size_t position) {
    std::string line = fixedPart(formatNameField(entry.fileName()), entry.originalSize,
                                 entry.packedSize, entry.mtime, !entry.hasTime);
    line += '\t';
    line += std::to_string(entry.originalSize);
    line += '\t';
    line += std::to_string(entry.packedSize);
    line += '\t';
    line += escapeListPath(entry.namedPath());
    if (entry.isDirectory) line += '/';
    line += '\t';
    line += std::to_string(position);
    line += '\n';
    return line;
}

std::string formatTotalsLine(std::uint64_t entryCount, std::uint64_t originalTotal,
                             std::uint64_t packedTotal, std::int64_t newestMtime) {
    char count[32];
    std::snprintf(count, sizeof count, "%4llu files", static_cast<unsigned long long>(entryCount));
    std::string name;
    appendPadded(name, count, 12, false);
    std::string line = fixedPart(name, originalTotal, packedTotal, newestMtime, entryCount == 0);
    line += '\t';
    line += std::to_string(originalTotal);
    line += '\t';
    line += std::to_string(packedTotal);
    // The path field stays empty and no position follows, unlike in an entry line.
    line += "\t\n";
    return line;
}

}  // namespace lha
