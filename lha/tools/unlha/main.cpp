// unlha: runs one engine command from the command line ("unlha l A.LZH") and exits with its
// result. Arguments are the system's UTF-8 paths and names, passed to the engine as exact CP932
// text (what CP932 cannot hold as \u{X}, which the engine resolves to that very character), each
// quoted as needed so spaces and leading dashes survive. The command's text goes to stdout and
// its messages (failures, things left alone) to stderr after "unlha: ", both in the locale's
// character set: UTF-8 in a UTF-8 locale, ASCII with \u{X} escapes in any other, the engine's
// CP932 bytes with --cp932.
#include <langinfo.h>
#include <malloc.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json_list.h"
#include "lha/codepage.h"
#include "lha/command_text.h"
#include "lha/output_text.h"
#include "lha/system_path.h"
#include "lha/unlha.h"

#ifndef MOKUREN_VERSION
#define MOKUREN_VERSION "unknown"
#endif

namespace {

constexpr const char* kUsage =
    "usage: unlha [OPTION...] VERB [SWITCH...] ARCHIVE [DIR/] [NAME...]\n"
    "  l [--json] ARCHIVE     list (--json: one JSON object per entry, JSON Lines)\n"
    "  t [-jN] [-#N...] ARCHIVE [NAME...]\n"
    "                         test the CRC of every (or each named) entry\n"
    "  x [-c] [-mb] [-jN] [-#N...] ARCHIVE [DIR/] [NAME...]\n"
    "                         extract with folders into DIR (-c: replace existing files,\n"
    "                         -mb: keep MacBinary-wrapped files whole)\n"
    "  e [-c] [-mb] [-jN] [-#N...] ARCHIVE [DIR/] [NAME...]\n"
    "                         the same without folders\n"
    "  a [-lh5|-lh6|-lh7] [-best] [-jN] ARCHIVE FILE...\n"
    "                         add files and folder trees (-lh5 by default, -best: smaller,\n"
    "                         slower); an entry of the same path is replaced\n"
    "  d [-#N...] ARCHIVE [DIR/] NAME...\n"
    "                         delete entries (DIR/ is accepted and ignored)\n"
    "  s ARCHIVE [DIR/] [-jw2]\n"
    "                         write a self-extracting program into DIR\n"
    "switches: -jN  N threads (1-256; default: every core)   -#N  the entry at position N\n"
    "options:  --cp932  write the engine's CP932 bytes   --utf-8  write UTF-8 whatever the locale\n"
    "          --json  (l) JSON Lines   -h, --help   --version   --  end of options\n";

void printUsage(std::FILE* to) {
    std::fputs(kUsage, to);
}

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

enum class Charset { Utf8, Ascii, Cp932 };

// The locale's character set: UTF-8 as such, any other (the C locale included) as ASCII, which
// every terminal shows and from which every name can be typed back.
Charset localeCharset() {
    std::setlocale(LC_CTYPE, "");
    const char* codeset = ::nl_langinfo(CODESET);
    if (codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0))
        return Charset::Utf8;
    return Charset::Ascii;
}

struct Invocation {
    std::optional<Charset> charset;
    bool help = false;
    bool version = false;
    bool json = false;
    std::string badOption;
    std::vector<std::string> words;  // the verb and its arguments
    std::vector<bool> literal;       // per word: after "--", never a switch
};

Invocation parseArguments(int argc, char** argv) {
    Invocation call;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (!optionsEnded) {
            if (argument == "--") {
                optionsEnded = true;
                continue;
            }
            if (argument == "--help" || argument == "-h") {
                call.help = true;
                continue;
            }
            if (argument == "--version") {
                call.version = true;
                continue;
            }
            if (argument == "--cp932") {
                call.charset = Charset::Cp932;
                continue;
            }
            if (argument == "--utf-8" || argument == "--utf8") {
                call.charset = Charset::Utf8;
                continue;
            }
            if (argument == "--json") {
                call.json = true;
                continue;
            }
            if (argument.starts_with("--")) {
                if (call.badOption.empty()) call.badOption = argument;
                continue;
            }
        }
        call.words.push_back(argument);
        call.literal.push_back(optionsEnded);
    }
    return call;
}

// The command text for the engine; nullopt (after saying why) when an argument is not UTF-8.
std::optional<std::string> commandText(const Invocation& call) {
    const std::string& verb = call.words.front();
    std::string command = verb;  // the verb stays unquoted
    // Which arguments are file-system paths (the archive, DIR/, the files of "a"): a backslash
    // in them is part of a name; in entry names it still separates folders, as in the archive.
    int nonSwitches = 0;
    for (std::size_t i = 1; i < call.words.size(); ++i) {
        const std::string& argument = call.words[i];
        command += ' ';
        if (!call.literal[i] && argument.size() > 1 && argument.front() == '-') {  // a switch
            command += argument;
            continue;
        }
        ++nonSwitches;
        const bool isPath = nonSwitches == 1 || verb == "a" ||
                            (nonSwitches == 2 && !argument.empty() && argument.back() == '/');
        auto cp932 = isPath ? pathArgument(argument) : exactName(argument);
        if (!cp932) {
            std::fprintf(stderr, "unlha: argument %zu is not valid UTF-8\n", i);
            return std::nullopt;
        }
        command += lha::quoteArgument(*cp932);
    }
    return command;
}

volatile std::sig_atomic_t gInterrupted = 0;

extern "C" void onInterrupt(int signal) {
    if (gInterrupted == 0) {
        // The first asks the command to stop at its next safe point (see the progress callback).
        gInterrupted = 1;
        return;
    }
    // The second ends the tool at once, without the temporary files of the work in hand.
    UnLhaRemoveTemporaryFiles();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// How far a long command is, on one line of stderr while stderr is a terminal: shown after the
// first second, redrawn a few times a second, erased before any other output and at the end.
class ProgressLine {
  public:
    explicit ProgressLine(bool enabled) : enabled_(enabled) {}

    void update(const lha::Progress& progress) {
        if (!enabled_) return;
        // Every entry done: the entries' own lines are out, and a line drawn now would only be
        // erased again below them.
        if (progress.entriesTotal > 0 && progress.entriesDone >= progress.entriesTotal) return;
        const auto now = std::chrono::steady_clock::now();
        if (now - start_ < std::chrono::seconds(1) || now - drawn_ < std::chrono::milliseconds(200))
            return;
        drawn_ = now;
        char line[160];
        if (progress.bytesTotal > 0) {
            const double share = static_cast<double>(progress.bytesDone) * 100.0 /
                                 static_cast<double>(progress.bytesTotal);
            std::snprintf(line, sizeof line, "\runlha: %llu of %llu entries, %.0f%% of %s\033[K",
                          static_cast<unsigned long long>(progress.entriesDone),
                          static_cast<unsigned long long>(progress.entriesTotal), share,
                          size(progress.bytesTotal).c_str());
        } else {
            std::snprintf(line, sizeof line, "\runlha: %llu entries\033[K",
                          static_cast<unsigned long long>(progress.entriesDone));
        }
        std::fputs(line, stderr);
        shown_ = true;
    }

    void erase() {
        if (!shown_) return;
        std::fputs("\r\033[K", stderr);
        shown_ = false;
    }

  private:
    static std::string size(std::uint64_t bytes) {
        char text[32];
        if (bytes >= (10ull << 30))
            std::snprintf(text, sizeof text, "%llu GiB",
                          static_cast<unsigned long long>(bytes >> 30));
        else if (bytes >= (1ull << 20))
            std::snprintf(text, sizeof text, "%llu MiB",
                          static_cast<unsigned long long>(bytes >> 20));
        else
            std::snprintf(text, sizeof text, "%llu KiB",
                          static_cast<unsigned long long>((bytes + 1023) >> 10));
        return text;
    }

    bool enabled_;
    bool shown_ = false;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point drawn_{};
};

// Where the engine's output goes.
struct Streams {
    Charset charset = Charset::Ascii;
    bool list = false;        // the list is shown with full paths for reading
    bool outputLost = false;  // stdout went away (a closed pipe): the command is asked to stop
    int writeError = 0;       // why
    ProgressLine* progress = nullptr;
};

std::string shown(const Streams& streams, std::string_view text) {
    switch (streams.charset) {
        case Charset::Cp932:
            return std::string(text);
        case Charset::Utf8:
            return lha::outputTextToUtf8(text);
        case Charset::Ascii:
            break;
    }
    return lha::outputTextToAscii(text);
}

bool writeAll(std::FILE* to, std::string_view text) {
    return std::fwrite(text.data(), 1, text.size(), to) == text.size();
}

extern "C" void receiveOutput(void* context, int kind, const char* data, std::size_t size) {
    auto& streams = *static_cast<Streams*>(context);
    streams.progress->erase();
    std::string_view text(data, size);
    if (kind == UNLHA_OUTPUT_MESSAGE) {
        // One line at a time, each named as the tool's; an interruption is said once, below.
        std::string prefixed;
        while (!text.empty()) {
            const std::size_t end = text.find('\n');
            const std::string_view line = text.substr(0, end);
            text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
            if (line.empty() || ((gInterrupted || streams.outputLost) && line == "cancelled"))
                continue;
            prefixed += "unlha: ";
            prefixed += line;
            prefixed += '\n';
        }
        std::fflush(stdout);  // what came before a message stays before it on a shared terminal
        writeAll(stderr, shown(streams, prefixed));
        return;
    }
    if (streams.outputLost) return;
    const std::string converted = streams.list && streams.charset != Charset::Cp932
                                      ? shown(streams, lha::listTextForReading(text))
                                      : shown(streams, text);
    if (!writeAll(stdout, converted)) {
        streams.outputLost = true;
        streams.writeError = errno;
    }
}

int gJsonWriteError = 0;

bool writeOut(std::string_view text) {
    if (writeAll(stdout, text)) return true;
    gJsonWriteError = errno;
    return false;
}

// "l --json ARCHIVE": the archive is opened by its UTF-8 path as it stands.
int listAsJson(const Invocation& call, Charset charset) {
    std::vector<std::string> arguments;
    for (std::size_t i = 1; i < call.words.size(); ++i) {
        if (!call.literal[i] && call.words[i].size() > 1 && call.words[i].front() == '-') {
            std::fprintf(stderr, "unlha: l --json takes no switch %s\n", call.words[i].c_str());
            printUsage(stderr);
            return lha::result::kBadCommand;
        }
        arguments.push_back(call.words[i]);
    }
    if (call.words.front() != "l" || arguments.size() != 1) {
        std::fputs("unlha: --json goes with l and one archive\n", stderr);
        printUsage(stderr);
        return lha::result::kBadCommand;
    }
    // JSON is UTF-8; any other charset asked for gets the pure ASCII form of the same text.
    int code = listJson(arguments.front().c_str(), charset != Charset::Utf8, writeOut);
    if (std::fflush(stdout) != 0 && gJsonWriteError == 0) {
        gJsonWriteError = errno;
        if (code == lha::result::kOk) code = lha::result::kCannotWrite;
    }
    if (gJsonWriteError != 0 && gJsonWriteError != EPIPE)
        std::fprintf(stderr, "unlha: standard output: %s\n", std::strerror(gJsonWriteError));
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    // Entries decoded on several threads at once each take buffers of a few hundred KiB. glibc
    // would map every one afresh and the kernel zero its pages; kept in the heap they are reused
    // (sixteen 2 MB entries extract about a quarter faster; the peaks stay well under 32 MB).
    ::mallopt(M_MMAP_THRESHOLD, 16 << 20);
    ::mallopt(M_TRIM_THRESHOLD, 64 << 20);

    const Invocation call = parseArguments(argc, argv);
    if (!call.badOption.empty()) {
        std::fprintf(stderr, "unlha: unknown option %s\n", call.badOption.c_str());
        printUsage(stderr);
        return lha::result::kBadCommand;
    }
    if (call.help) {
        printUsage(stdout);
        return std::fflush(stdout) == 0 ? 0 : lha::result::kCannotWrite;
    }
    if (call.version) {
        std::fputs("unlha (Mokuren) " MOKUREN_VERSION
                   "\n"
                   "Copyright the Mokuren developers. MIT License.\n",
                   stdout);
        return std::fflush(stdout) == 0 ? 0 : lha::result::kCannotWrite;
    }
    if (call.words.empty()) {
        printUsage(stderr);
        return lha::result::kBadCommand;
    }
    Streams streams;
    streams.charset = call.charset.value_or(localeCharset());
    streams.list = call.words.front() == "l";
    if (call.json) {
        std::signal(SIGPIPE, SIG_IGN);
        return listAsJson(call, streams.charset);
    }
    const auto command = commandText(call);
    if (!command) return lha::result::kNameEncoding;

    // A reader that goes away (`unlha x A.LZH | head`) must not kill the tool in the middle of a
    // file: a failed write stops the command at its next safe point instead.
    std::signal(SIGPIPE, SIG_IGN);
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ProgressLine progress(::isatty(STDERR_FILENO) == 1);
    streams.progress = &progress;
    UnLhaSetCursorMode(1);
    lha::UnLhaSetProgressCallback([&](const lha::Progress& p) {
        progress.update(p);
        return gInterrupted == 0 && !streams.outputLost;
    });

    const std::int16_t code = UnLhaRun(command->c_str(), receiveOutput, &streams);
    progress.erase();
    if (code == lha::result::kCancelled && gInterrupted) std::fputs("unlha: interrupted\n", stderr);
    if (code == lha::result::kBadCommand) printUsage(stderr);
    const bool flushed = std::fflush(stdout) == 0;
    if (!flushed || streams.outputLost) {
        const int error = flushed ? streams.writeError : errno;
        // A reader that left early is no failure worth a message.
        if (error != EPIPE)
            std::fprintf(stderr, "unlha: standard output: %s\n", std::strerror(error));
        return code == lha::result::kOk || code == lha::result::kCancelled
                   ? lha::result::kCannotWrite
                   : code;
    }
    return code;
}
