// Request parsing: switches wherever they stand, then verb, archive, base folder, names.
#include "command/request.h"

#include "lha/codepage.h"
#include "lha/command_text.h"

namespace lha {
// Splits a command text into tokens and sorts them into a Request. The first token is the verb;
// later switches are set aside wherever they stand, so they don't disturb the order of the other
// arguments. Those are then read by place: archive, optional base folder, names. For example, "x
// a.lzh out/ b.txt" gives archive "a.lzh", base folder "out" and the single name "b.txt". A
// failure returns early with `ok` still false and `problem` set.
ParsedRequest parseRequest(std::string_view commandText) {
    ParsedRequest parsed;
    Request& request = parsed.request;
    std::vector<Token> tokens = tokenize(commandText);
    if (tokens.empty()) {
        parsed.problem = "no command";
        return parsed;
    }
    if (tokens.front().quoted || tokens.front().isSwitch()) {
        parsed.problem = "the command must start with a verb";
        return parsed;
    }
    request.verb = tokens.front().text;
    for (std::size_t i = 1; i < tokens.size(); ++i) {
        if (tokens[i].isSwitch())
            request.switches.push_back(std::move(tokens[i].text));
        else
            request.arguments.push_back(std::move(tokens[i].text));
    }
    if (request.arguments.empty()) {
        parsed.problem = "no archive named";
        return parsed;
    }
    // Copied, not moved, because `arguments` must stay whole for verbs that read it directly.
    request.archive = request.arguments.front();
    std::size_t next = 1;
    if (next < request.arguments.size() && endsInCp932Separator(request.arguments[next], "/\\")) {
        request.baseFolder = request.arguments[next];
        request.baseFolder.pop_back();
        // "/" (or "\") names the root, which cutting the separator would leave empty.
        if (request.baseFolder.empty()) request.baseFolder = "/";
        request.hasBaseFolder = true;
        ++next;
    }
    request.names.assign(request.arguments.begin() + static_cast<std::ptrdiff_t>(next),
                         request.arguments.end());
    parsed.ok = true;
    return parsed;
}

std::vector<std::string> positionSwitches(const Request& request) {
    std::vector<std::string> positions;
    for (const std::string& s : request.switches)
        if (s.compare(0, 2, "-#") == 0) positions.push_back(s);
    return positions;
}

}  // namespace lha
