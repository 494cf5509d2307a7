// The path rules shared by the entry operations: the folder of a path, one trailing separator
// removed or added, and an entry's name taken back out of its list line. The separator is a
// parameter so that the rules run the same with "\" and with this platform's "/".
#pragma once

#include <string>
#include <string_view>

namespace mokuren {

inline constexpr char kPathSeparator = '/';

// Removes one trailing separator from `path` itself and returns the new value. A double-byte
// character whose second byte equals the separator is not a separator.
std::string StripBackslash(std::string& path, char separator = kPathSeparator);

// The part before the last separator; a result without separator gets one appended (a root
// keeps it); a path without separator gives the path followed by the separator.
std::string FolderOf(std::string_view path, char separator = kPathSeparator);

// FolderOf, without a trailing separator, followed by exactly one separator.
std::string FolderSlash(std::string_view path, char separator = kPathSeparator);

// The first 12 bytes of a list line (the whole line if shorter), spaces trimmed at both ends.
std::string EntryName(std::string_view line);

// `path` as seen from `folder`: unchanged when it starts at the root or `folder` is unknown
// (empty), else `folder`, one separator and `path`. The folder dialogs start in an archive's
// folder, which a bare "a.lzh" would not name.
std::string inFolder(std::string_view folder, std::string_view path,
                     char separator = kPathSeparator);

// The last component of a stored path ("DOC/README.TXT" gives "README.TXT", "DOC/SUB/" "SUB").
std::string baseName(std::string_view path);

}  // namespace mokuren
