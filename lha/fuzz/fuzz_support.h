// Shared by the fuzz targets: a private scratch folder per process, removing trees without
// following links, and a hard stop on a broken invariant (the fuzzer then saves the input).
#pragma once

#include <dirent.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace lha::fuzz {

[[noreturn]] inline void fail(const char* what) {
    std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
    std::abort();
}

inline void require(bool condition, const char* what) {
    if (!condition) fail(what);
}

// Removes `path` and everything below it; links are removed, never followed.
inline void removeTree(const std::string& path) {
    ::nftw(
        path.c_str(),
        [](const char* p, const struct stat*, int, struct FTW*) -> int {
            ::remove(p);
            return 0;
        },
        16, FTW_DEPTH | FTW_PHYS);
}

// The names in `folder` (without "." and "..").
inline std::set<std::string> namesIn(const std::string& folder) {
    std::set<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* e = ::readdir(dir)) {
            std::string name = e->d_name;
            if (name != "." && name != "..") names.insert(name);
        }
        ::closedir(dir);
    }
    return names;
}

// A folder of this process under $TMPDIR (or /tmp), removed at exit.
inline const std::string& scratchRoot() {
    static const std::string root = [] {
        const char* base = std::getenv("TMPDIR");
        std::string templ = std::string(base && *base ? base : "/tmp") + "/mokuren-fuzz-XXXXXX";
        std::vector<char> buffer(templ.begin(), templ.end());
        buffer.push_back('\0');
        if (::mkdtemp(buffer.data()) == nullptr) fail("cannot create the scratch folder");
        std::string made(buffer.data());
        static std::string forExit = made;
        std::atexit([] { removeTree(forExit); });
        return made;
    }();
    return root;
}

inline void writeWholeFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) fail("cannot write a scratch file");
    if (size != 0 && std::fwrite(data, 1, size, f) != size) fail("short write of a scratch file");
    std::fclose(f);
}

}  // namespace lha::fuzz
