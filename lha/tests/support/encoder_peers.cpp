// Input generators, the archive wrapper (the engine's own level-2 header writer) and
// process helpers for the encoder tests.
#include "support/encoder_peers.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>

#include "common/crc16.h"
#include "header/header_writer.h"

namespace lha::test {

namespace fs = std::filesystem;

Bytes randomBytes(std::size_t size, std::uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes out(size);
    // Takes the top 8 of the generator's 32 bits. The mt19937 sequence is fixed by the C++
    // standard, so a seed gives the same bytes on every platform.
    for (auto& b : out) b = static_cast<std::uint8_t>(rng() >> 24);
    return out;
}

Bytes textLike(std::size_t size, std::uint32_t seed) {
    static const char* const kWords[] = {
        "the ",  "archive ", "window ", "of ",         "a ",      "folder ",   "and ",
        "file ", "to ",      "is ",     "compressed ", "header ", "name ",     "with ",
        "in ",   "extract ", "list ",   "for ",        "that ",   "menu ",     "size ",
        "date ", "method ",  "table ",  "code ",       "length ", "position ", "block "};
    // A seed repeats its text only with the same standard library, because the algorithm of
    // discrete_distribution is left to the implementation.
    std::mt19937 rng(seed);
    // Zipf-like word choice: low indices far more often.
    std::discrete_distribution<unsigned> pick(
        {30, 18, 14, 12, 11, 9, 8, 8, 7, 7, 6, 6, 5, 5, 5, 4, 4, 4, 3, 3, 3, 3, 2, 2, 2, 2, 2, 2});
    Bytes out;
    // The last round can overshoot by the longest word (11 bytes) and a line end (2), which the 16
    // spare bytes cover.
    out.reserve(size + 16);
    unsigned column = 0;
    while (out.size() < size) {
        const char* w = kWords[pick(rng)];
        for (const char* p = w; *p != 0; ++p) out.push_back(static_cast<std::uint8_t>(*p));
        // Each word counts as 8 columns whatever its length, so a line ends after the eighth word
        // at the latest (64 > 60), or earlier by a 1 in 23 chance.
        column += 8;
        if (column > 60 || rng() % 23 == 0) {
            out.push_back(rng() % 3 == 0 ? '.' : ',');
            out.push_back('\n');
            column = 0;
        }
    }
    // Cuts the overshoot, possibly in the middle of a word.
    out.resize(size);
    return out;
}

Bytes binaryLike(std::size_t size, std::uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes out;
    out.reserve(size + 64);
    std::uint32_t counter = 0x401000;
    while (out.size() < size) {
        switch (rng() % 4) {
            case 0:  // instruction-like words with a running address
                for (int i = 0; i < 8; ++i) {
                    counter += static_cast<std::uint32_t>(rng() % 16);
                    // The second byte varies from 0x40 to 0x47. With the four address bytes that
                    // follow, each record is 6 bytes long, and a case adds eight of them.
                    const std::uint8_t op[] = {0x8B, static_cast<std::uint8_t>(0x40 + rng() % 8)};
                    out.insert(out.end(), op, op + 2);
                    // Low byte first: 0x401005 goes out as 05 10 40 00, so neighbouring records
                    // share their upper address bytes.
                    for (int k = 0; k < 4; ++k)
                        out.push_back(static_cast<std::uint8_t>(counter >> (8 * k)));
                }
                break;
            case 1:  // padding
                out.insert(out.end(), 16 + rng() % 64, 0);
                break;
            case 2:  // a repeat from not too far back
                // The source lies 1 to 500 bytes back, so the minimum size keeps the subtraction
                // from going below zero. With less output the round adds nothing and the loop
                // draws again.
                if (out.size() > 512) {
                    const std::size_t from = out.size() - 1 - rng() % 500;
                    const std::size_t length = 4 + rng() % 40;
                    // Indexing afresh each time lets the copy run into bytes it has just added: at
                    // distance 1 it repeats the last byte, as an overlapping LZ match does.
                    for (std::size_t k = 0; k < length; ++k) out.push_back(out[from + k]);
                }
                break;
            default:  // noise
                for (int i = 0; i < 12; ++i) out.push_back(static_cast<std::uint8_t>(rng()));
        }
    }
    out.resize(size);
    return out;
}

Bytes fibonacciSkewed(unsigned symbols) {
    Bytes out;
    std::uint64_t a = 1;
    std::uint64_t b = 1;
    for (unsigned i = 0; i < symbols; ++i) {
        // The counts run 1, 1, 2, 3, 5 and so on, so the output grows exponentially: 20 symbols
        // already give 17710 bytes. As 7 is odd, i * 7 modulo 256 stays distinct for up to 256
        // symbols; beyond that values would repeat and their counts would merge.
        out.insert(out.end(), a, static_cast<std::uint8_t>(i * 7));
        const std::uint64_t next = a + b;
        a = b;
        b = next;
    }
    // Interleave, so that the runs do not all turn into matches.
    std::mt19937 rng(5);
    // The fixed seed makes the order repeatable with one standard library; shuffle's algorithm may
    // differ in another.
    std::shuffle(out.begin(), out.end(), rng);
    return out;
}

Bytes buildArchive(const std::vector<Member>& members) {
    Bytes archive;
    for (const Member& m : members) {
        NewHeader header;
        header.method = m.method;
        header.packedSize = m.packed.size();
        header.originalSize = m.original.size();
        // Size and CRC describe the unpacked bytes, while packedSize must match the data appended
        // below, since a reader uses it to find the next header.
        header.crc = crc16(m.original);
        // A constant time instead of the clock, so that the input does not change from run to run.
        header.mtime = 1700000000;
        header.path = m.name;
        auto bytes = buildLevel2Header(header);
        if (!bytes) throw std::runtime_error("header for " + m.name);
        archive.insert(archive.end(), bytes->begin(), bytes->end());
        archive.insert(archive.end(), m.packed.begin(), m.packed.end());
    }
    // A zero byte where the next header would begin ends the archive. Without members it is the
    // whole archive.
    archive.push_back(0);
    return archive;
}

}  // namespace lha::test
