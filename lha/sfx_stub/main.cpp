// The self-extracting program: the archive is inside this program's own file (sfx/sfx_layout.h).
// It lists or extracts that archive with the engine's own "l" and "x" commands, so the same
// checks apply (CRC-16 of every entry, no write outside the destination, temporary file per
// entry).
//
//   NAME [--replace] [FOLDER]   extract into FOLDER (default: the current folder; created when
//                               missing); files that exist are kept unless --replace is given
//   NAME --list                 list the entries
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "lha/codepage.h"
#include "lha/command_text.h"
#include "lha/output_text.h"
#include "lha/unlha.h"

namespace {

// The engine's output in UTF-8, as the command-line tool shows it on a terminal: whoever runs
// a self-extractor reads its output, no program does.
void printText(std::FILE* stream, std::string_view cp932) {
    const std::string text = lha::outputTextToUtf8(cp932);
    std::fwrite(text.data(), 1, text.size(), stream);
}

int usage(const char* self) {
    std::fprintf(stderr,
                 "usage: %s [--replace] [FOLDER]  extract into FOLDER (default: the current\n"
                 "                                  folder); --replace overwrites existing files\n"
                 "       %s --list                list the contents\n",
                 self, self);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const char* self = argc > 0 ? argv[0] : "sfx";
    bool list = false, replace = false, haveFolder = false;
    std::string folder = ".";
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            usage(self);
            return 0;
        }
        if (arg == "--list" && argc == 2) {
            list = true;
        } else if (arg == "--replace" && !replace) {
            replace = true;
        } else if (!arg.empty() && arg.front() != '-' && !haveFolder) {
            folder = arg;
            haveFolder = true;
        } else {
            return usage(self);
        }
    }

    // The program's own file, by a name that needs no conversion whatever its real path.
    const std::string archive = "/proc/self/exe";
    // The folder exactly, whatever it is called: what CP932 cannot hold goes as its \u{X}.
    auto destination = lha::utf8ToCp932Exact(folder);
    if (!destination) {
        std::fprintf(stderr, "%s: %s is not a UTF-8 name\n", self, folder.c_str());
        return 2;
    }
    if (!list && ::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "%s: cannot create %s: %s\n", self, folder.c_str(),
                     std::strerror(errno));
        return 2;
    }

    std::string command = list ? "l " + lha::quoteArgument(archive)
                               : std::string(replace ? "x -c " : "x ") +
                                     lha::quoteArgument(archive) + " " +
                                     lha::quoteArgument(*destination + "/") + " *";
    std::string output;
    std::int16_t result = UnLha(command, output);
    printText(result == 0 ? stdout : stderr, list ? lha::listTextForReading(output) : output);
    return result == 0 ? 0 : 1;
}
