// A minimal archive walker for decoder tests: finds each entry's method and packed bytes in
// archives of header levels 0-3 (with a stub scan). Only what the tests need; no path handling.
#pragma once

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

namespace lha::test {

struct RawEntry {
    std::string method;  // "-lh5-"
    std::span<const std::uint8_t> packed;
    std::uint64_t originalSize = 0;
    std::uint16_t crc = 0;
};

// Entries in file order; stops quietly at the end marker or at anything it does not understand
// (`complete` tells which).
inline std::vector<RawEntry> walkRawArchive(std::span<const std::uint8_t> b,
                                            bool* complete = nullptr) {
    auto u16 = [&](std::size_t o) -> std::uint32_t {
        return std::uint32_t{b[o]} | std::uint32_t{b[o + 1]} << 8;
    };
    auto u32 = [&](std::size_t o) -> std::uint64_t {
        return u16(o) | std::uint64_t{u16(o + 2)} << 16;
    };
    auto looksLikeHeader = [&](std::size_t o) {
        return o + 22 <= b.size() && b[o + 2] == '-' && b[o + 6] == '-' &&
               (b[o + 3] == 'l' || b[o + 3] == 'p') && b[o + 20] <= 3;
    };
    std::vector<RawEntry> out;
    if (complete) *complete = false;
    std::size_t o = 0;
    while (o < b.size() && !looksLikeHeader(o)) ++o;
    while (o < b.size()) {
        if (b[o] == 0) break;
        if (!looksLikeHeader(o)) return out;
        RawEntry e;
        e.method.assign(reinterpret_cast<const char*>(&b[o + 2]), 5);
        std::uint64_t packed = u32(o + 7);
        e.originalSize = u32(o + 11);
        const unsigned level = b[o + 20];
        std::uint64_t data = 0;
        if (level == 0 || level == 1) {
            const std::size_t hs = b[o];
            const std::size_t n = b[o + 21];
            if (22 + n + 2 > hs + 2 || o + hs + 2 > b.size()) return out;
            e.crc = static_cast<std::uint16_t>(u16(o + 22 + n));
            data = o + 2 + hs;
            if (level == 1) {
                std::uint64_t next = u16(o + hs);
                while (next != 0) {
                    if (data + next > b.size() || next < 3 || packed < next) return out;
                    packed -= next;
                    data += next;
                    next = u16(static_cast<std::size_t>(data - 2));
                }
            }
        } else if (level == 2) {
            e.crc = static_cast<std::uint16_t>(u16(o + 21));
            // OS-9/68k writes a total size 2 short of the extended chain: data starts at
            // whichever is later.
            std::uint64_t chainEnd = o + 26;
            for (std::uint64_t next = u16(o + 24); next != 0;
                 next = u16(static_cast<std::size_t>(chainEnd - 2))) {
                if (next < 3 || chainEnd + next > b.size()) return out;
                chainEnd += next;
            }
            data = std::max<std::uint64_t>(o + u16(o), chainEnd);
        } else {
            e.crc = static_cast<std::uint16_t>(u16(o + 21));
            data = o + u32(o + 24);
        }
        if (data + packed > b.size()) return out;
        e.packed = b.subspan(static_cast<std::size_t>(data), static_cast<std::size_t>(packed));
        out.push_back(e);
        o = static_cast<std::size_t>(data + packed);
    }
    if (complete) *complete = true;
    return out;
}

}  // namespace lha::test
