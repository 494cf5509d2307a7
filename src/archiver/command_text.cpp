// Command texts for the archiver library, with the quoting rule.
#include "archiver/command_text.h"

namespace mokuren {

std::string quoteArg(std::string_view argument) {
    // The engine also separates at tabs and line ends, and an empty argument written bare would
    // vanish and shift the ones after it.
    const bool needsQuotes = argument.empty() || argument.front() == '-' ||
                             argument.find_first_of(" \t\r\n\"") != std::string_view::npos;
    if (!needsQuotes) return std::string(argument);
    std::string quoted = "\"";
    for (char c : argument) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::vector<std::string> splitCommandLine(std::string_view line) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        if (i >= line.size()) break;
        std::string word;
        bool inQuotes = false;
        for (; i < line.size(); ++i) {
            const char c = line[i];
            if (inQuotes) {
                if (c == '"') {
                    if (i + 1 < line.size() && line[i + 1] == '"') {
                        word += '"';
                        ++i;
                    } else {
                        inQuotes = false;
                    }
                } else {
                    word += c;
                }
            } else if (c == '"') {
                inQuotes = true;
            } else if (c == ' ') {
                break;
            } else {
                word += c;
            }
        }
        words.push_back(std::move(word));
    }
    return words;
}

std::string listCommand(std::string_view archive) {
    return "l " + quoteArg(archive);
}

std::string addCommand(std::string_view archive, std::string_view file) {
    return "a " + quoteArg(archive) + " " + quoteArg(file);
}

std::string extractCommand(std::string_view archive, std::string_view folderSlash,
                           std::string_view name) {
    return "x -c " + quoteArg(archive) + " " + quoteArg(folderSlash) + " " + quoteArg(name);
}

std::string extractAllCommand(std::string_view archive, std::string_view folderSlash) {
    return "x -c " + quoteArg(archive) + " " + quoteArg(folderSlash) + " *.*";
}

std::string deleteCommand(std::string_view archive, std::string_view folderSlash,
                          std::string_view name) {
    return "d " + quoteArg(archive) + " " + quoteArg(folderSlash) + " " + quoteArg(name);
}

std::string selfExtractCommand(std::string_view archive, std::string_view folderSlash) {
    return "s " + quoteArg(archive) + " " + quoteArg(folderSlash) + " -jw2";
}

}  // namespace mokuren
