// Which entries a name in a command selects. The same rules for every verb.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "common/error.h"
#include "header/entry.h"

namespace lha {

enum class MatchKind {
    FullPath,  // entries whose full stored path equals the name
    FileName,  // none of those: entries whose file name (without folders) equals it
    Wildcard,  // nothing literal, and the name holds '*' or '?' ("*" and "*.*" select all)
};

struct Selection {
    std::vector<std::size_t> indices;  // into the entry list, in archive order, never empty
    MatchKind kind = MatchKind::FullPath;
    // The selected entries lie in more than one folder. "d" refuses a FileName match that
    // spans folders (Error::Ambiguous); "x" extracts them all.
    bool spansFolders = false;
};

// Byte-for-byte, case-sensitive. A name matches an entry's exact CP932 path (Entry::namedPath()) or
// its path as stored (Entry::storedPath). A name ending in '/' selects folder entries only; one
// without it selects a folder entry only where no other entry answers to it (wildcards aside).
// '\' in the name is taken as a folder separator where it is neither the second byte of a CP932
// character nor the start of a \u{X} escape, and an escape stands for its character. "*" and
// "*.*" select every entry; a name holding an escaped '*' or '?' is matched literally only.
// Error::NoMatch when nothing is selected.
Result<Selection> selectEntries(const std::vector<Entry>& entries, std::string_view name);

// The 0-based index of the entry that a position switch "-#N" (N from 1) selects:
// Error::BadRequest when N is not a number, Error::NoMatch when no entry is there.
Result<std::size_t> entryAtPosition(std::size_t entryCount, std::string_view positionSwitch);

// '*' any run of bytes, '?' one character (a CP932 double-byte character or a \u{X} escape
// counts as one).
bool wildcardMatch(std::string_view pattern, std::string_view text);

}  // namespace lha
