// Helpers for the encoder tests: inputs with known shapes, an archive around encoded members,
// and the Debian LHA tools run as independent readers.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "codec/method.h"
#include "support/files.h"
#include "support/peer_tools.h"

namespace lha::test {

Bytes randomBytes(std::size_t size, std::uint32_t seed);
// Word salad with line breaks: compresses about like prose.
Bytes textLike(std::size_t size, std::uint32_t seed);
// Little-endian words, small counters, zero padding and repeats: compresses like a program.
Bytes binaryLike(std::size_t size, std::uint32_t seed);
// Byte i % n repeated fib(i) times: frequencies so skewed that plain Huffman codes pass 16 bits.
Bytes fibonacciSkewed(unsigned symbols);

struct Member {
    std::string name;  // flat ASCII name
    Method method;     // Lh0, Lh5, Lh6 or Lh7
    Bytes packed;
    Bytes original;
};

// A level-2 archive of the members, closed by the end marker.
Bytes buildArchive(const std::vector<Member>& members);

}  // namespace lha::test
