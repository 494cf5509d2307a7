// Many entries in one command: each command rewrites or scans the whole archive, so a command
// per entry made 20,000 selected lines cost 20,000 passes over it.
#include "app/form1.h"

namespace mokuren {

std::vector<int> Form1::selectedEntryLines() const {
    std::vector<int> lines;
    for (int i = 0; i <= window_.listCount() - 2; ++i)
        if (window_.listSelected(i)) lines.push_back(i);
    return lines;
}

std::string Form1::batchCommand(std::string_view prefix, const std::vector<int>& lines,
                                std::size_t from, std::size_t& end) const {
    std::string command(prefix);
    end = from;
    while (end < lines.size()) {
        const std::string selector = selectorArgument(entrySelector(lines[end]));
        if (end > from && command.size() + 1 + selector.size() > kCommandTextLimit) break;
        command += ' ';
        command += selector;
        ++end;
    }
    return command;
}

}  // namespace mokuren
