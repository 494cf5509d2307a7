// Command texts for the archiver library.
#include "archiver/command_text.h"

#include <lha/codepage.h>
#include <lha/command_text.h>

namespace mokuren {
using lha::quoteArgument;

std::string selectorArgument(const EntrySelector& entry) {
    if (entry.position != 0) return "-#" + std::to_string(entry.position);
    // "*" and "?" would make a wildcard of the name ("*.*" as a name selects every entry); their
    // escapes stand for the characters themselves. A second byte of a CP932 character is never
    // one of them (second bytes start at 0x40).
    std::string name;
    name.reserve(entry.name.size());
    for (const char c : entry.name) {
        if (c == '*' || c == '?')
            name += lha::codePointEscape(static_cast<char32_t>(c));
        else
            name += c;
    }
    return quoteArgument(name);
}

std::string listCommand(std::string_view archive) {
    return "l " + quoteArgument(archive);
}

std::string addPrefix(std::string_view archive) {
    return "a " + quoteArgument(archive);
}

std::string fileArgument(std::string_view file) {
    return quoteArgument(file);
}

std::string addCommand(std::string_view archive, std::string_view file) {
    return addPrefix(archive) + " " + fileArgument(file);
}

std::string extractPrefix(std::string_view archive, std::string_view folderSlash) {
    return "x -c " + quoteArgument(archive) + " " + quoteArgument(folderSlash);
}

std::string extractCommand(std::string_view archive, std::string_view folderSlash,
                           const EntrySelector& entry) {
    return extractPrefix(archive, folderSlash) + " " + selectorArgument(entry);
}

std::string extractAllCommand(std::string_view archive, std::string_view folderSlash) {
    return "x -c " + quoteArgument(archive) + " " + quoteArgument(folderSlash) + " *.*";
}

std::string deletePrefix(std::string_view archive, std::string_view folderSlash) {
    return "d " + quoteArgument(archive) + " " + quoteArgument(folderSlash);
}

std::string deleteCommand(std::string_view archive, std::string_view folderSlash,
                          const EntrySelector& entry) {
    return deletePrefix(archive, folderSlash) + " " + selectorArgument(entry);
}

std::string selfExtractCommand(std::string_view archive, std::string_view folderSlash) {
    return "s " + quoteArgument(archive) + " " + quoteArgument(folderSlash) + " -jw2";
}

}  // namespace mokuren
