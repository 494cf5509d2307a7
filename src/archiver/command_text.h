// Composing the library's command texts. An argument that holds a space or a double quote, or
// starts with "-", is written in double quotes with "" for a quote inside, so that no path or
// entry name can change what a command does; every other argument stands as it is.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mokuren {

// One argument, quoted where needed.
std::string quoteArg(std::string_view argument);

// Cuts a command line into words with the same rule: spaces separate, double quotes group,
// "" inside quotes is one quote.
std::vector<std::string> splitCommandLine(std::string_view line);

// "l " + archive
std::string listCommand(std::string_view archive);
// "a " + archive + " " + file
std::string addCommand(std::string_view archive, std::string_view file);
// "x -c " + archive + " " + folder + " " + name; folder ends in its separator
std::string extractCommand(std::string_view archive, std::string_view folderSlash,
                           std::string_view name);
// "x -c " + archive + " " + folder + " *.*"
std::string extractAllCommand(std::string_view archive, std::string_view folderSlash);
// "d " + archive + " " + folder + " " + name
std::string deleteCommand(std::string_view archive, std::string_view folderSlash,
                          std::string_view name);
// "s " + archive + " " + folder + " -jw2"
std::string selfExtractCommand(std::string_view archive, std::string_view folderSlash);

}  // namespace mokuren
