// Arbitrary bytes as an archive, listed, tested and extracted with "-c" into a folder inside a
// second scratch folder. Nothing may appear outside the destination, and a symlink inside it
// may only lead to somewhere inside it.
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "fuzz_support.h"
#include "lha/unlha.h"

using lha::fuzz::require;

namespace {

std::string gDestination;

// Every symlink below the destination must resolve (lexically, from its folder) inside it.
int checkLink(const char* path, const struct stat* st, int type, struct FTW*) {
    if (type != FTW_SL) return 0;
    char target[4096];
    const ssize_t n = ::readlink(path, target, sizeof target - 1);
    require(n >= 0, "a link below the destination can be read");
    require(target[0] != '/', "no absolute link below the destination");
    (void)st;
    std::string folder(path);
    folder.erase(folder.rfind('/'));
    std::size_t depth = 0;
    for (std::size_t at = gDestination.size(); at < folder.size(); ++at)
        if (folder[at] == '/') ++depth;
    const std::string t(target, static_cast<std::size_t>(n));
    std::size_t start = 0;
    while (start <= t.size()) {
        std::size_t slash = t.find('/', start);
        if (slash == std::string::npos) slash = t.size();
        const std::string part = t.substr(start, slash - start);
        start = slash + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            require(depth > 0, "a link stays inside the destination");
            --depth;
        } else {
            ++depth;
        }
    }
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& root = lha::fuzz::scratchRoot();
    const std::string archive = root + "/in.lzh";
    const std::string outer = root + "/outer";
    gDestination = outer + "/dest";
    lha::fuzz::writeWholeFile(archive, data, size);
    ::mkdir(outer.c_str(), 0700);

    std::string output;
    UnLha("l \"" + archive + "\"", output);
    UnLha("t \"" + archive + "\"", output);
    UnLha("x -c \"" + archive + "\" \"" + gDestination + "/\"", output);
    // A second run over what the first left: existing files, folders and links in the way.
    UnLha("x -c \"" + archive + "\" \"" + gDestination + "/\"", output);

    require(lha::fuzz::namesIn(root) == std::set<std::string>{"in.lzh", "outer"},
            "nothing written beside the archive");
    const auto outside = lha::fuzz::namesIn(outer);
    require(outside.empty() || outside == std::set<std::string>{"dest"},
            "nothing written beside the destination");
    ::nftw(gDestination.c_str(), checkLink, 16, FTW_PHYS);
    lha::fuzz::removeTree(outer);
    return 0;
}
