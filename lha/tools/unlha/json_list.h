// The JSON Lines listing of `unlha l --json` (lha/README.md describes its fields).
#pragma once

#include <string>
#include <string_view>

#include "lha/unlha_archive.h"

// One entry's object and its line feed. `ascii` writes every character beyond ASCII as \uXXXX
// (for a locale that is not UTF-8); characters a terminal acts on are always escaped.
std::string jsonEntryLine(const unlha_entry& entry, bool ascii);

// Lists the archive at `path` (UTF-8) through `write`, a line per entry; failures go to stderr
// after "unlha: ". Returns the result: that of the opening, of a walk that damage stopped (after
// the entries before it), or UNLHA_CANNOT_WRITE when `write` failed.
int listJson(const char* path, bool ascii, bool (*write)(std::string_view text));
