// How an output text is shown to a person: UTF-8 or ASCII with escapes, and the list with full
// paths (lha/output_text.h). Apart from the engine so that its programs link it on its own.
#include "lha/output_text.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "lha/codepage.h"

namespace lha {

namespace {

bool actsOnTerminal(char32_t c) {
    return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F) || c == 0x2028 || c == 0x2029 ||
           (c >= 0x200E && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

std::string outputTextToUtf8(std::string_view output) {
    // Line by line, so one line that is not CP932 leaves only itself unconverted.
    std::string shown;
    shown.reserve(output.size() + output.size() / 2);
    while (!output.empty()) {
        const std::size_t end = output.find('\n');
        const std::string_view line =
            output.substr(0, end == std::string_view::npos ? output.size() : end + 1);
        output.remove_prefix(line.size());
        auto utf8 = cp932ExactToUtf8(line, actsOnTerminal);
        shown += utf8 ? *utf8 : std::string(line);
    }
    return shown;
}

std::string outputTextToAscii(std::string_view output) {
    const std::string utf8 = outputTextToUtf8(output);
    std::string ascii;
    ascii.reserve(utf8.size() + utf8.size() / 2);
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<std::uint8_t>(utf8[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        bool whole = lead >= 0xC2 && lead < 0xF5 && i + length <= utf8.size();
        for (std::size_t k = 1; whole && k < length; ++k)
            whole = (static_cast<std::uint8_t>(utf8[i + k]) & 0xC0) == 0x80;
        if (!whole) {
            // ASCII, or a line left unconverted (not CP932): its bytes as the escapes of bytes.
            if (lead < 0x80) {
                ascii += utf8[i];
            } else {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned>(lead));
                ascii += hex;
            }
            ++i;
            continue;
        }
        char32_t c = lead & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
        for (std::size_t k = 1; k < length; ++k)
            c = (c << 6) | (static_cast<std::uint8_t>(utf8[i + k]) & 0x3F);
        ascii += codePointEscape(c);
        i += length;
    }
    return ascii;
}

std::string listTextForReading(std::string_view listText) {
    constexpr std::size_t kTail = 59;  // the TAB at byte position 60
    std::string out;
    out.reserve(listText.size());
    while (!listText.empty()) {
        const std::size_t end = listText.find('\n');
        std::string_view line = listText.substr(0, end);
        listText.remove_prefix(end == std::string_view::npos ? listText.size() : end + 1);
        if (line.size() <= kTail || line[kTail] != '\t') {
            const bool headerLine = out.empty() && line.starts_with("  Name ");
            out += line;
            if (headerLine) {
                out.append(kTail - std::min(kTail, line.size()), ' ');
                out += "  Path";
            }
            out += '\n';
            continue;
        }
        out += line.substr(0, kTail);
        // TAB original TAB packed TAB path TAB position: the path field is escapeListPath(),
        // which differs from every other output's names only in writing each 0x5C as \x5C.
        std::string_view tail = line.substr(kTail + 1);
        for (int skip = 0; skip < 2 && !tail.empty(); ++skip)
            tail.remove_prefix(std::min(tail.size(), tail.find('\t') + 1));
        const std::string_view path = tail.substr(0, tail.find('\t'));
        if (!path.empty()) {
            out += "  ";
            for (std::size_t i = 0; i < path.size(); ++i) {
                if (path.compare(i, 4, "\\x5C") == 0) {
                    out += '\\';
                    i += 3;
                } else {
                    out += path[i];
                }
            }
        }
        out += '\n';
    }
    return out;
}

}  // namespace lha
