// How a command's output text reaches a person rather than a program: in UTF-8, as the command-line
// tool shows it on a terminal and the self-extractor shows its list. The output text itself
// (CP932, names escaped the same way in every verb) stays what the program reads.
#pragma once

#include <string>
#include <string_view>

namespace lha {

// An output text in UTF-8, line by line: each \u{X} escape becomes its character, except the
// characters a terminal acts on (C0 and C1 controls, DEL, line and paragraph separators,
// bidirectional controls), which stay escaped, so no name can move the cursor, retitle the
// window or reorder what is shown. A line that is not CP932 stays as it is.
std::string outputTextToUtf8(std::string_view output);
// The same in ASCII, for a locale that is not UTF-8: every other character stays (or becomes)
// its \u{X} escape, which names it in a command as well.
std::string outputTextToAscii(std::string_view output);

// A list text ("l") for reading: each entry line keeps its fixed columns and, in place of the
// tail that the program reads, two spaces and the entry's full path written as every other
// output writes names; the totals line loses its tail, the header line gains "Path".
std::string listTextForReading(std::string_view listText);

}  // namespace lha
