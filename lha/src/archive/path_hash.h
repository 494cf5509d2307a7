// A path's hash built up byte by byte, so that the hash of every folder on the way comes out of
// one pass: the prefixes of a path of n bytes cost O(n), not the O(n * depth) of one string per
// prefix. 64-bit FNV-1a; callers either verify a match or only lose speed on a collision.
#pragma once

#include <cstdint>
#include <string_view>

namespace lha {

class PathHash {
  public:
    PathHash() = default;
    // Goes on from a prefix whose value() this was.
    explicit PathHash(std::uint64_t prefix) : state_(prefix) {}
    void add(char c) {
        state_ ^= static_cast<std::uint8_t>(c);
        state_ *= 0x100000001B3u;
    }
    void add(std::string_view text) {
        for (char c : text) add(c);
    }
    std::uint64_t value() const { return state_; }

  private:
    std::uint64_t state_ = 0xCBF29CE484222325u;
};

inline std::uint64_t pathHash(std::string_view path) {
    PathHash hash;
    hash.add(path);
    return hash.value();
}

// Calls visit(hash, length) for each folder of a '/'-separated path: the text before each '/'.
template <class Visit>
void forEachFolderOf(std::string_view path, Visit&& visit) {
    PathHash hash;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i] == '/') visit(hash.value(), i);
        hash.add(path[i]);
    }
}

}  // namespace lha
