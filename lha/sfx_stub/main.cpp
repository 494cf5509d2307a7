// The self-extracting program: the archive is inside this program's own file (sfx/sfx_layout.h).
// It lists or extracts that archive with the engine's own "l" and "x" commands, so the same
// checks apply (CRC-16 of every entry, no write outside the destination, temporary file per
// entry).
//
//   NAME            extract into the current folder
//   NAME FOLDER     extract into FOLDER (created when missing)
//   NAME --list     list the entries
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "common/codepage.h"
#include "lha/unlha.h"

namespace {

// One argument of a command text: always quoted, with quotes doubled, so that spaces, a leading
// '-' and quotes in a path keep their meaning.
std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        out.push_back(c);
        if (c == '"') out.push_back('"');
    }
    out.push_back('"');
    return out;
}

void printText(std::FILE* stream, const std::string& cp932) {
    auto utf8 = lha::cp932ToUtf8(cp932);
    const std::string& text = utf8 ? *utf8 : cp932;
    std::fwrite(text.data(), 1, text.size(), stream);
}

int usage(const char* self) {
    std::fprintf(stderr,
                 "usage: %s            extract into the current folder\n"
                 "       %s FOLDER     extract into FOLDER\n"
                 "       %s --list     list the contents\n",
                 self, self, self);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const char* self = argc > 0 ? argv[0] : "sfx";
    if (argc > 2) return usage(self);
    std::string_view arg = argc == 2 ? std::string_view(argv[1]) : std::string_view();
    if (arg == "--help" || arg == "-h") {
        usage(self);
        return 0;
    }
    const bool list = arg == "--list";
    if (!list && !arg.empty() && arg.front() == '-') return usage(self);

    // The program's own file, by a name that needs no conversion whatever its real path.
    const std::string archive = "/proc/self/exe";
    std::string folder = list ? std::string() : (arg.empty() ? std::string(".") : std::string(arg));
    auto destination = lha::utf8ToCp932(folder);
    if (!destination) {
        std::fprintf(stderr, "%s: %s cannot be expressed in the archive's character set\n", self,
                     folder.c_str());
        return 2;
    }
    if (!list && ::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "%s: cannot create %s: %s\n", self, folder.c_str(),
                     std::strerror(errno));
        return 2;
    }

    std::string command = list ? "l " + quoted(archive)
                               : "x " + quoted(archive) + " " + quoted(*destination + "/") + " *";
    std::string output;
    std::int16_t result = UnLha(command, output);
    printText(result == 0 ? stdout : stderr, output);
    return result == 0 ? 0 : 1;
}
