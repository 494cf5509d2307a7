// ELF64 little-endian only: the stub is built for this machine.
#include "sfx/sfx_layout.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace lha {
namespace {

// ELF64 header and program-header fields used here (offsets in bytes).
constexpr std::size_t kEhdrSize = 64;
constexpr std::size_t kVersion = 20, kPhoff = 32, kShoff = 40, kPhentsize = 54, kPhnum = 56,
                      kShnum = 60, kShstrndx = 62;
constexpr std::size_t kPhdrSize = 56;
constexpr std::size_t kPType = 0, kPOffset = 8, kPAlign = 48;
constexpr std::uint32_t kPtLoad = 1;
constexpr std::uint64_t kPage = 4096;

std::uint64_t getLe(std::span<const std::uint8_t> b, std::size_t at, int bytes) {
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b[at + static_cast<std::size_t>(i)];
    return v;
}

void putLe(std::vector<std::uint8_t>& b, std::size_t at, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

bool isElf64Le(std::span<const std::uint8_t> b) {
    return b.size() >= kEhdrSize && b[0] == 0x7F && b[1] == 'E' && b[2] == 'L' && b[3] == 'F' &&
           b[4] == 2 && b[5] == 1;
}

}  // namespace

bool isSelfExtractorLayout(std::span<const std::uint8_t> bytes, std::uint64_t firstHeaderOffset) {
    return firstHeaderOffset == kSelfExtractorArchiveOffset && isElf64Le(bytes);
}

Status beginSelfExtractor(AtomicFile& out) {
    if (out.size() != 0) return Error::Io;
    const std::vector<std::uint8_t> placeholder(kSelfExtractorArchiveOffset, 0);
    return out.write(placeholder);
}

Status finishSelfExtractor(AtomicFile& out, std::span<const std::uint8_t> stub) {
    if (!isElf64Le(stub)) return Error::BadHeader;
    const std::uint64_t phoff = getLe(stub, kPhoff, 8);
    const std::uint64_t phnum = getLe(stub, kPhnum, 2);
    if (getLe(stub, kPhentsize, 2) != kPhdrSize || phoff > stub.size() ||
        phnum > (stub.size() - phoff) / kPhdrSize)
        return Error::BadHeader;

    // Segments must keep their offset modulo their alignment: move by whole alignment units.
    std::uint64_t align = kPage;
    for (std::uint64_t i = 0; i < phnum; ++i) {
        std::size_t at = static_cast<std::size_t>(phoff + i * kPhdrSize);
        if (getLe(stub, at + kPType, 4) == kPtLoad)
            align = std::max(align, getLe(stub, at + kPAlign, 8));
    }
    if (align > (64u << 20) || (align & (align - 1)) != 0) return Error::BadHeader;
    const std::uint64_t shift = (out.size() + align - 1) / align * align;

    std::vector<std::uint8_t> moved(stub.begin(), stub.end());
    for (std::uint64_t i = 0; i < phnum; ++i) {
        std::size_t at = static_cast<std::size_t>(phoff + i * kPhdrSize) + kPOffset;
        putLe(moved, at, getLe(stub, at, 8) + shift, 8);
    }
    std::vector<std::uint8_t> header(stub.begin(), stub.begin() + kEhdrSize);
    putLe(header, kPhoff, phoff + shift, 8);
    putLe(header, kShoff, 0, 8);
    putLe(header, kShnum, 0, 2);
    putLe(header, kShstrndx, 0, 2);
    // The system loader ignores the object-file version; archive tools that would otherwise open
    // the file as an ELF program (and stop there) then look for the archive in it.
    putLe(header, kVersion, 0, 4);

    const std::vector<std::uint8_t> padding(static_cast<std::size_t>(shift - out.size()), 0);
    if (auto s = out.write(padding); !s) return s;
    if (auto s = out.write(moved); !s) return s;
    return out.writeAt(0, header);
}

}  // namespace lha
