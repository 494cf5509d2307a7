// Command texts for the archiver library.
#include "archiver/command_text.h"

#include <lha/command_text.h>

namespace mokuren {
using lha::quoteArgument;

std::string selectorArgument(const EntrySelector& entry) {
    if (entry.position != 0) return "-#" + std::to_string(entry.position);
    return quoteArgument(entry.name);
}

std::string listCommand(std::string_view archive) {
    return "l " + quoteArgument(archive);
}

std::string addCommand(std::string_view archive, std::string_view file) {
    return "a " + quoteArgument(archive) + " " + quoteArgument(file);
}

std::string extractCommand(std::string_view archive, std::string_view folderSlash,
                           const EntrySelector& entry) {
    return "x -c " + quoteArgument(archive) + " " + quoteArgument(folderSlash) + " " +
           selectorArgument(entry);
}

std::string extractAllCommand(std::string_view archive, std::string_view folderSlash) {
    return "x -c " + quoteArgument(archive) + " " + quoteArgument(folderSlash) + " *.*";
}

std::string deleteCommand(std::string_view archive, std::string_view folderSlash,
                          const EntrySelector& entry) {
    return "d " + quoteArgument(archive) + " " + quoteArgument(folderSlash) + " " +
           selectorArgument(entry);
}

std::string selfExtractCommand(std::string_view archive, std::string_view folderSlash) {
    return "s " + quoteArgument(archive) + " " + quoteArgument(folderSlash) + " -jw2";
}

}  // namespace mokuren
