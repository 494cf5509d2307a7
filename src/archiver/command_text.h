// Composing the library's command texts. Every argument goes through the engine's quoting rule
// (lha/command_text.h), so that no path or entry name can change what a command does; an entry
// is addressed by its name, or by its position where its name alone would address others too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace mokuren {

// How a command addresses one entry: its stored path (exact CP932 text, as the list's tail
// gives it), or, where `position` is not 0, its position in the archive.
struct EntrySelector {
    std::string name;
    std::uint64_t position = 0;
};

// The argument that selects exactly that entry: "-#N" for a position; else the name, quoted
// where needed, with "*" and "?" escaped so that a name holding them matches only itself.
std::string selectorArgument(const EntrySelector& entry);

// The longest command text sent for many entries at once: beyond it the entries go on in a
// further command. Large enough that a few commands carry any selection (20,000 names of 40
// bytes fit in one), small enough to bound what one call parses.
inline constexpr std::size_t kCommandTextLimit = std::size_t{1} << 20;

// "l " + archive
std::string listCommand(std::string_view archive);
// "a " + archive + " " + file
std::string addCommand(std::string_view archive, std::string_view file);
// "a " + archive, and one file as an argument of it: what files to add are joined with
std::string addPrefix(std::string_view archive);
std::string fileArgument(std::string_view file);
// "x -c " + archive + " " + folder + " " + entry; folder ends in its separator
std::string extractCommand(std::string_view archive, std::string_view folderSlash,
                           const EntrySelector& entry);
// "x -c " + archive + " " + folder: what the selectors of the entries to extract follow, each
// after a space
std::string extractPrefix(std::string_view archive, std::string_view folderSlash);
// "x -c " + archive + " " + folder + " *.*"
std::string extractAllCommand(std::string_view archive, std::string_view folderSlash);
// "d " + archive + " " + folder + " " + entry
std::string deleteCommand(std::string_view archive, std::string_view folderSlash,
                          const EntrySelector& entry);
// "d " + archive + " " + folder: what the selectors of the entries to delete follow
std::string deletePrefix(std::string_view archive, std::string_view folderSlash);
// "s " + archive + " " + folder + " -jw2"
std::string selfExtractCommand(std::string_view archive, std::string_view folderSlash);

}  // namespace mokuren
