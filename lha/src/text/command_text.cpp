// The command-text quoting rule.
#include "lha/command_text.h"

namespace lha {

std::vector<Token> tokenize(std::string_view text) {
    std::vector<Token> tokens;
    std::size_t i = 0;
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (i < text.size()) {
        while (i < text.size() && isSpace(text[i])) ++i;
        // Trailing white space ends the loop here; without this check it would add an empty
        // argument.
        if (i >= text.size()) break;
        Token token;
        bool inQuotes = false;
        while (i < text.size() && (inQuotes || !isSpace(text[i]))) {
            const char c = text[i];
            if (c == '"') {
                // Only inside quotes does "" mean a quote: "a""b" gives a"b, while a bare "" opens
                // and closes, leaving an empty quoted token.
                if (inQuotes && i + 1 < text.size() && text[i + 1] == '"') {
                    token.text += '"';
                    i += 2;
                    continue;
                }
                // A quote in mid-word only toggles the state, so a"b c"d stays one token, ab cd.
                inQuotes = !inQuotes;
                token.quoted = true;
                ++i;
                continue;
            }
            token.text += c;
            ++i;
        }
        tokens.push_back(std::move(token));
    }
    return tokens;
}

std::string quoteArgument(std::string_view argument) {
    // Unquoted, an empty argument would vanish in tokenize() and a leading '-' would pass for a
    // switch.
    const bool needsQuotes = argument.empty() || argument.front() == '-' ||
                             argument.find_first_of(" \t\r\n\"") != std::string_view::npos;
    if (!needsQuotes) return std::string(argument);
    std::string out = "\"";
    for (char c : argument) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

}  // namespace lha
