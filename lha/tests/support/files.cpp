// See files.h.
#include "support/files.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace lha::test {

Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    // Stream buffer iterators take the bytes raw; istream_iterator would skip whitespace.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

void writeFile(const std::string& path, std::string_view text) {
    // Converting to Bytes selects the other overload. The length comes from the view, so embedded
    // zero bytes are kept and no terminator is added.
    writeFile(path, Bytes(text.begin(), text.end()));
}

TempDir::TempDir() {
#ifdef LHA_TEST_BINARY_DIR
    const std::string base = LHA_TEST_BINARY_DIR "/scratch";
#else
    const std::string base = std::filesystem::temp_directory_path().string();
#endif
    // mkdtemp creates only the last path component, so the base must exist first.
    std::filesystem::create_directories(base);
    std::string pattern = base + "/lha-test-XXXXXX";
    // mkdtemp replaces the six X characters in place, which is why the pattern is a mutable string
    // and is kept as the path afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

// Uses the error_code overloads so that a failed cleanup does not throw out of a destructor.
TempDir::~TempDir() {
    std::error_code ignored;
    // Give back write access first: tests create read-only folders.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        // Runs before the increment, which is what opens the folder to descend. Links are left out
        // because is_directory and permissions both follow them, and a link's target may lie
        // outside this folder.
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
    }
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace lha::test
