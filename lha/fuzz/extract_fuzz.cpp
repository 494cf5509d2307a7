// Arbitrary bytes as an archive, listed, tested and extracted with "-c" into a folder inside a
// second scratch folder. Nothing may appear outside the destination, and a symlink inside it
// may only lead to somewhere inside it, judged by resolving it on the file system.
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
#include "support/physical_path.h"

using lha::fuzz::require;

namespace {

std::string gDestination;

// Every symlink below the destination must lead inside it, followed on the real file system.
int checkLink(const char* path, const struct stat*, int type, struct FTW*) {
    if (type == FTW_SL || type == FTW_SLN)
        require(lha::physical::leadsInside(path, gDestination),
                "a link stays inside the destination");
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
