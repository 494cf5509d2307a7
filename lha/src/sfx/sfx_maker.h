// "s": a self-extracting program made of our stub followed by the archive.
//
// The switch "-jw2" (the one the viewer sends) selects the kind of program: a self-extractor
// for this system (Linux), run as `NAME` (extract into the current folder), `NAME FOLDER`
// (extract into FOLDER) or `NAME --list`. It is the only kind there is; "s" without it makes
// the same program.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "command/command_output.h"

namespace lha {

// The program's file name for an archive's file name: its name without the extension, plus
// ".EXE" when the extension is upper case (has letters, none of them lower case), else ".exe".
// "DOCS.LZH" -> "DOCS.EXE", "docs.lzh" -> "docs.exe", "notes" -> "notes.exe".
std::string selfExtractorName(std::string_view archiveFileName);

// Writes the program for `archive` (CP932) into `folder` (CP932; empty = the archive's folder),
// replacing a file of that name atomically (layout: sfx_layout.h). A self-extracting archive
// gets a fresh stub; only its entries are kept. Returns a code of lha::result.
std::int16_t makeSelfExtractor(const std::string& archive, const std::string& folder,
                               CommandOutput& output);

}  // namespace lha
