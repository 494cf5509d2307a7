// The command interpreter. Any text: the tokenizer's quoting must give every argument back
// through quoteArgument(), parsing must not fail in any other way than a bad-command result,
// and the C-style entry point must cut its output to the buffer and end it with NUL. Commands
// whose arguments are plain names in the current folder are run for real there, against a
// small archive, so that every verb meets odd switches, names and folders.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "command/request.h"
#include "fuzz_support.h"
#include "lha/command_text.h"
#include "lha/unlha.h"

using lha::fuzz::require;

namespace {

// Arguments that can only name something inside the current folder.
bool staysHere(const lha::Token& token) {
    if (token.isSwitch()) return true;
    std::string_view t = token.text;
    if (!t.empty() && (t.back() == '/' || t.back() == '\\')) t.remove_suffix(1);
    if (t == "..") return false;
    return t.find_first_of("/\\") == std::string_view::npos;
}

void resetFolder(const std::string& folder) {
    lha::fuzz::removeTree(folder);
    if (::mkdir(folder.c_str(), 0700) != 0 || ::chdir(folder.c_str()) != 0)
        lha::fuzz::fail("cannot prepare the command folder");
    static const char kText[] = "Mokuren command fuzzing\n";
    lha::fuzz::writeWholeFile("f.txt", reinterpret_cast<const std::uint8_t*>(kText),
                              sizeof kText - 1);
    std::string output;
    require(UnLha("a A.LZH f.txt", output) == 0, "the fixture archive is written");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The C-style entry point sees the text up to its first NUL; judge the same text.
    const std::string_view whole(reinterpret_cast<const char*>(data), size);
    const std::string text(whole.substr(0, whole.find('\0')));

    const std::vector<lha::Token> tokens = lha::tokenize(text);
    std::string rejoined;
    for (const lha::Token& token : tokens) {
        const auto again = lha::tokenize(lha::quoteArgument(token.text));
        require(again.size() == 1 && again[0].text == token.text && !again[0].isSwitch(),
                "a quoted argument comes back unchanged and never as a switch");
        if (!rejoined.empty()) rejoined += ' ';
        rejoined += token.isSwitch() ? token.text : lha::quoteArgument(token.text);
    }
    const auto retokenized = lha::tokenize(rejoined);
    require(retokenized.size() == tokens.size(), "quoting keeps the number of arguments");
    for (std::size_t i = 0; i < tokens.size(); ++i)
        require(retokenized[i].text == tokens[i].text &&
                    retokenized[i].isSwitch() == tokens[i].isSwitch(),
                "quoting keeps every argument");

    const lha::ParsedRequest parsed = lha::parseRequest(text);
    if (parsed.ok) require(!parsed.request.verb.empty(), "a parsed command has a verb");

    bool runnable = !tokens.empty();
    for (std::size_t i = 1; i < tokens.size() && runnable; ++i) runnable = staysHere(tokens[i]);
    if (!runnable) return 0;

    static const std::string home = [] {
        char cwd[4096];
        if (::getcwd(cwd, sizeof cwd) == nullptr) lha::fuzz::fail("no current folder");
        return std::string(cwd);
    }();
    static const std::string folder = lha::fuzz::scratchRoot() + "/cmd";
    // Only the reading verbs leave the folder as it was; rebuild it after anything else.
    static bool dirty = true;
    if (dirty) resetFolder(folder);
    if (::chdir(folder.c_str()) != 0) lha::fuzz::fail("cannot enter the command folder");
    dirty = tokens[0].text != "l" && tokens[0].text != "t";
    char buffer[300];
    std::memset(buffer, 'X', sizeof buffer);
    const auto room = static_cast<std::int16_t>(size % sizeof buffer);
    const std::int16_t code = UnLha(text.c_str(), buffer, room);
    if (room > 0) {
        const void* nul = std::memchr(buffer, '\0', static_cast<std::size_t>(room));
        require(nul != nullptr, "the output ends with NUL inside the buffer");
    }
    require(buffer[static_cast<std::size_t>(room)] == 'X', "nothing written past the buffer");
    if (!parsed.ok)
        require(code == lha::result::kBadCommand, "an unparsable text is a bad command");
    if (::chdir(home.c_str()) != 0) lha::fuzz::fail("cannot go back to the first folder");
    return 0;
}
