// "s": a self-extracting program made of our stub followed by the archive.
//
// The switch "-jw2" (the one the viewer sends) selects the kind of program: a self-extractor
// for this system (Linux), run as `NAME` (extract into the current folder), `NAME FOLDER`
// (extract into FOLDER) or `NAME --list`. It is the only kind there is; "s" without it makes
// the same program.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "archive/archive_reader.h"
#include "archive/atomic_file.h"
#include "archive/entry_data.h"
#include "common/error.h"

namespace lha {

// The program's file name for an archive's file name: its name without the extension, plus
// ".EXE" when the extension is upper case (has letters, none of them lower case), else ".exe".
// "DOCS.LZH" -> "DOCS.EXE", "docs.lzh" -> "docs.exe", "notes" -> "notes.exe".
std::string selfExtractorName(std::string_view archiveFileName);

// Where the program for the archive at `archive` goes: `folder` (empty = the archive's own
// folder) and selfExtractorName() of the archive's name. Both are file-system (UTF-8) paths.
std::string selfExtractorPath(const std::string& archive, const std::string& folder);

// Writes the program for the archive `reader` holds (layout: sfx_layout.h): `stub`, the entries
// and an end marker. A self-extracting archive gets `stub` anew; only its entries are kept.
// `progress` hears of the entries' bytes as they are written and may stop it (Cancelled).
[[nodiscard]] Status writeSelfExtractor(AtomicFile& out, const ArchiveReader& reader,
                                        std::span<const std::uint8_t> stub,
                                        const ByteProgress& progress = {});

}  // namespace lha
