// The encoders' intermediate form: literals and matches as the -lh5- .. -lh7- alphabets see
// them, plus the per-method limits a parser must respect.
#pragma once

#include <bit>
#include <cstdint>

#include "codec/method.h"

namespace lha {

constexpr unsigned kNumCSymbols = 510;  // 256 literals + lengths 3..256
constexpr unsigned kMinMatch = 3;
constexpr unsigned kMaxMatch = 256;
constexpr unsigned kLengthSymbolBase = 253;  // symbol = length + 253
constexpr unsigned kMaxBlockCodes = 65535;

struct LhParams {
    unsigned windowSize;  // largest distance
    unsigned np;          // number of position symbols
    unsigned pbit;        // bits of the P-table counts
};

// lh5: 8 KiB, lh6: 32 KiB, lh7: 64 KiB. Only these three are written.
constexpr LhParams lhParams(Method method) {
    switch (method) {
        case Method::Lh6:
            return {32768, 16, 5};
        case Method::Lh7:
            return {65536, 17, 5};
        default:
            return {8192, 14, 4};
    }
}

// A literal (symbol < 256, offset unused) or a match (symbol = length + 253, offset = distance -
// 1).
struct LzToken {
    std::uint16_t symbol;
    std::uint16_t offset;
};

constexpr LzToken literalToken(std::uint8_t byte) {
    return {byte, 0};
}
constexpr LzToken matchToken(unsigned length, unsigned distance) {
    return {static_cast<std::uint16_t>(length + kLengthSymbolBase),
            static_cast<std::uint16_t>(distance - 1)};
}

// Position symbol of an offset (distance - 1): 0 and 1 stand for themselves, otherwise the
// bit width of the offset; the bits below the top one follow the code.
constexpr unsigned positionSymbol(unsigned offset) {
    return offset <= 1 ? offset : static_cast<unsigned>(std::bit_width(offset));
}

}  // namespace lha
