// unlha: runs one engine command from the command line ("unlha l A.LZH"), prints its whole
// output and exits with its result. Arguments arrive in the locale's UTF-8 and are passed to
// the engine in CP932, each quoted as needed so spaces and leading dashes survive. On a
// terminal the output is shown in UTF-8; into a pipe or file it stays the engine's CP932 bytes.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>

#include "lha/codepage.h"
#include "lha/command_text.h"
#include "lha/unlha.h"

namespace {

volatile std::sig_atomic_t gInterrupted = 0;

extern "C" void onInterrupt(int) {
    gInterrupted = 1;
}

// Ctrl+C asks the command to stop at its next safe point through the progress callback's answer
// (a rewrite then leaves the archive as it was, a file being extracted is discarded); the
// handler is reset, so that a second Ctrl+C ends the tool at once.
void stopOnInterrupt() {
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    action.sa_flags = static_cast<int>(SA_RESETHAND);
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    UnLhaSetCursorMode(1);
    lha::UnLhaSetProgressCallback([](const lha::Progress&) { return gInterrupted == 0; });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs(
            "usage: unlha VERB [SWITCHES] ARCHIVE [DIR/] [NAME...]\n"
            "  l ARCHIVE            list\n"
            "  t ARCHIVE [NAME...]  test the CRC of every (or each named) entry\n"
            "  x [-c] ARCHIVE [DIR/] [NAME...]  extract with folders (-c: replace files)\n"
            "  e [-c] ARCHIVE [DIR/] [NAME...]  extract without folders\n"
            "  a [-lh6|-lh7] [-best] ARCHIVE FILE...  add files and folder trees (-lh5- by\n"
            "                       default; an entry of the same path is replaced)\n"
            "  d ARCHIVE [DIR/] NAME...  delete entries (DIR/ is accepted and ignored)\n"
            "  s ARCHIVE [DIR/] [-jw2]   write a self-extracting program into DIR\n",
            stderr);
        return lha::result::kBadCommand;
    }
    std::string command = argv[1];  // the verb stays unquoted
    for (int i = 2; i < argc; ++i) {
        std::string argument = argv[i];
        auto cp932 = lha::utf8ToCp932(argument);
        if (!cp932) {
            std::fprintf(stderr, "unlha: %s: cannot be expressed in CP932\n", argv[i]);
            return lha::result::kNameEncoding;
        }
        command += ' ';
        // Switches are passed as switches; everything else is quoted when it must be.
        command += (!cp932->empty() && cp932->front() == '-') ? *cp932 : lha::quoteArgument(*cp932);
    }
    stopOnInterrupt();
    std::string output;
    const std::int16_t code = UnLha(command, output);
    if (code == lha::result::kCancelled) std::fputs("unlha: interrupted\n", stderr);
    if (::isatty(STDOUT_FILENO)) {
        // Line by line, so one undecodable name leaves only its own line as raw bytes.
        std::string shown;
        std::string_view rest = output;
        while (!rest.empty()) {
            const std::size_t end = rest.find('\n');
            const std::string_view line =
                rest.substr(0, end == std::string_view::npos ? rest.size() : end + 1);
            rest.remove_prefix(line.size());
            auto utf8 = lha::cp932ToUtf8(line);
            shown += utf8 ? *utf8 : std::string(line);
        }
        output = std::move(shown);
    }
    std::fwrite(output.data(), 1, output.size(), stdout);
    return code;
}
