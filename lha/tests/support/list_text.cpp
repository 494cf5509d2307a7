/*
 * Splits the listing into lines, keeps those whose tabs mark them as entry lines, and cuts out and
 * unescapes the path field of each.
 */
#include "support/list_text.h"

namespace lha::test {

std::vector<std::string> listedPaths(const std::string& listing) {
    std::vector<std::string> paths;
    std::size_t at = 0;
    while (at < listing.size()) {
        const std::size_t end = listing.find('\n', at);
        const std::string line = listing.substr(at, end - at);
        // A last line without a newline still counts: at then becomes the listing size, which ends
        // the loop.
        at = end == std::string::npos ? listing.size() : end + 1;
        if (line.size() < 60 || line[59] != '\t') continue;
        // TAB original TAB packed TAB path TAB position; the totals line has no position.
        const std::size_t t2 = line.find('\t', line.find('\t', 60) + 1);
        const std::size_t t3 = line.find('\t', t2 + 1);
        if (t3 == std::string::npos) continue;
        const std::string escaped = line.substr(t2 + 1, t3 - t2 - 1);
        std::string path;
        for (std::size_t i = 0; i < escaped.size(); ++i) {
            // The four characters \x41 become the single byte A; i moves 3 here and 1 in the loop
            // header.
            if (escaped[i] == '\\' && i + 3 < escaped.size() && escaped[i + 1] == 'x') {
                path += static_cast<char>(std::stoi(escaped.substr(i + 2, 2), nullptr, 16));
                i += 3;
            } else {
                path += escaped[i];
            }
        }
        paths.push_back(path);
    }
    return paths;
}

}  // namespace lha::test
