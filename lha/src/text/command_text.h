// The one quoting rule of command texts: how a text is cut into arguments and how one argument
// is written so that it comes back unchanged. The engine's parser, the program's command texts,
// its viewer and help, and the self-extractor all use these two functions. What the arguments
// then mean (switches, names, the \u{X} escape, -#N positions) is the command language's
// business: see lha/README.md.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lha {

struct Token {
    std::string text;     // quotes removed, "" inside quotes turned into one quote
    bool quoted = false;  // any part of it stood in quotes: never a switch
    bool isSwitch() const { return !quoted && !text.empty() && text.front() == '-'; }
};

// Arguments are separated by spaces (and tabs). A double quote starts a quoted part that may
// hold spaces; inside it "" stands for one quote and a single quote ends the part. An
// unterminated quote runs to the end of the text.
std::vector<Token> tokenize(std::string_view commandText);

// The inverse for one argument: quotes it when it is empty, holds a space, tab or quote, or
// starts with '-', so that tokenize() gives it back unchanged and never as a switch.
std::string quoteArgument(std::string_view argument);

}  // namespace lha
