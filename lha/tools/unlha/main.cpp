// unlha: runs one engine command from the command line ("unlha l A.LZH"), prints its whole
// output and exits with its result. Arguments are the system's UTF-8 paths and names, passed to
// the engine as exact CP932 text (what CP932 cannot hold as \u{X}, which the engine resolves to
// that very character), each quoted as needed so spaces and leading dashes survive. On a
// terminal the output is shown in UTF-8 (lha::outputTextToUtf8), a list with each entry's full
// path in place of its tail; into a pipe or file it stays the engine's CP932 bytes.
#include <malloc.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "lha/codepage.h"
#include "lha/command_text.h"
#include "lha/output_text.h"
#include "lha/unlha.h"

namespace {

// An entry name: exact CP932 text that keeps a typed backslash (a folder separator, or the start
// of a \u{X} the user wrote).
std::optional<std::string> exactName(const std::string& utf8) {
    std::string out;
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = utf8.find('\\', start);
        auto part = lha::utf8ToCp932Exact(std::string_view(utf8).substr(
            start, slash == std::string::npos ? slash : slash - start));
        if (!part) return std::nullopt;
        out += *part;
        if (slash == std::string::npos) return out;
        out += '\\';
        start = slash + 1;
    }
}

// A file-system path: the CP932 text that leads back to that very file or folder, or, for one
// about to be created, to exactly this name. The plain exact form would not do: "～" (U+FF5E)
// is exact in CP932, and its bytes also reach an existing "〜" (U+301C).
std::optional<std::string> pathArgument(const std::string& utf8) {
    lha::PathConversion cp932 = lha::cp932PathFromSystem(utf8, true);
    if (!cp932) return std::nullopt;
    return std::move(cp932.path);
}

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
    // Entries decoded on several threads at once each take buffers of a few hundred KiB. glibc
    // would map every one afresh and the kernel zero its pages; kept in the heap they are reused
    // (sixteen 2 MB entries extract about a quarter faster; the peaks stay well under 32 MB).
    ::mallopt(M_MMAP_THRESHOLD, 16 << 20);
    ::mallopt(M_TRIM_THRESHOLD, 64 << 20);
    if (argc < 2) {
        std::fputs(
            "usage: unlha VERB [SWITCHES] ARCHIVE [DIR/] [NAME...]\n"
            "  l ARCHIVE            list\n"
            "  t ARCHIVE [NAME...]  test the CRC of every (or each named) entry\n"
            "  x [-c] [-mb] ARCHIVE [DIR/] [NAME...]  extract with folders (-c: replace files,\n"
            "                       -mb: keep MacBinary-wrapped files whole)\n"
            "  e [-c] [-mb] ARCHIVE [DIR/] [NAME...]  extract without folders\n"
            "  a [-lh6|-lh7] [-best] ARCHIVE FILE...  add files and folder trees (-lh5- by\n"
            "                       default; an entry of the same path is replaced)\n"
            "  d ARCHIVE [DIR/] NAME...  delete entries (DIR/ is accepted and ignored)\n"
            "  s ARCHIVE [DIR/] [-jw2]   write a self-extracting program into DIR\n",
            stderr);
        return lha::result::kBadCommand;
    }
    const std::string verb = argv[1];
    std::string command = verb;  // the verb stays unquoted
    // Which arguments are file-system paths (the archive, DIR/, the files of "a"): a backslash
    // in them is part of a name; in entry names it still separates folders, as in the archive.
    int nonSwitches = 0;
    for (int i = 2; i < argc; ++i) {
        std::string argument = argv[i];
        command += ' ';
        if (!argument.empty() && argument.front() == '-') {  // a switch
            command += argument;
            continue;
        }
        ++nonSwitches;
        const bool isPath =
            nonSwitches == 1 || verb == "a" || (nonSwitches == 2 && argument.back() == '/');
        auto cp932 = isPath ? pathArgument(argument) : exactName(argument);
        if (!cp932) {
            std::fprintf(stderr, "unlha: argument %d is not valid UTF-8\n", i - 1);
            return lha::result::kNameEncoding;
        }
        command += lha::quoteArgument(*cp932);
    }
    stopOnInterrupt();
    std::string output;
    const std::int16_t code = UnLha(command, output);
    if (code == lha::result::kCancelled) std::fputs("unlha: interrupted\n", stderr);
    // A terminal is read by a person: the list's tail for the program gives way to the full path.
    if (::isatty(STDOUT_FILENO))
        output = lha::outputTextToUtf8(verb == "l" ? lha::listTextForReading(output) : output);
    std::fwrite(output.data(), 1, output.size(), stdout);
    return code;
}
