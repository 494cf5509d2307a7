// Turns the library's list text into the list's 63-byte lines, with the full path, exact sizes and
// position that the tail of each library line carries.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/entry_catalogue.h"

namespace mokuren {

struct ListingLine {
    std::string text;                     // the 63 bytes shown in List1
    std::optional<CatalogueEntry> entry;  // for entry lines that carry a tail with a path
};

// Entry lines in the text's order, then exactly one totals line (all blanks where the text ends
// before one, so the last line is always the totals line).
std::vector<ListingLine> parseListingText(std::string_view text);

// A decimal size with "," between thousands, right-aligned in 12 bytes. A figure too long for
// 12 bytes with separators is written without them; one too long even so shows twelve nines.
std::string formatSize(std::uint64_t value);

// The tail's path field as commands name the entry: \xNN escapes undone, \u{X} escapes kept as
// they stand; nullopt for a malformed escape.
std::optional<std::string> decodeEscapedPath(std::string_view field);

}  // namespace mokuren
