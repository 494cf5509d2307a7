// lha::encode: picks the parser for the level and turns its blocks into the packed stream.
#include "codec/encoder.h"

#include <algorithm>
#include <vector>

#include "codec/bit_writer.h"
#include "codec/lazy_parser.h"
#include "codec/lh_block_writer.h"
#include "codec/lz_token.h"
#include "codec/optimal_parser.h"

namespace lha {
namespace {

// {maxChain, niceLength, insertLimit, tooFarFor3, lazy, hashBytes, goodLength, maxLazy,
//  blockCodes, minBlockCodes}. Chains of four-byte groups, plus the nearest 3-byte match:
// on text and programs alike as small as full 3-byte chains of the same length, and much
// faster. Level 5 is tuned to stay at or below jlha's -lh5- size on text and programs.
LazySettings lazySettings(int level) {
    switch (level) {
        case 1:
            return {4, 16, 16, 2048, false, 4, 8, 16, 16384, kMaxBlockCodes};
        case 2:
            return {8, 32, 32, 2048, false, 4, 8, 32, 32768, kMaxBlockCodes};
        case 3:
            return {12, 64, 64, 2560, true, 4, 8, 16, kMaxBlockCodes, 2048};
        case 4:
            return {28, 128, 256, 2560, true, 4, 8, 32, kMaxBlockCodes, 1024};
        case 6:
            return {112, 256, 256, 2560, true, 4, 16, 64, kMaxBlockCodes, 1024};
        case 7:
            return {384, 256, 256, 2560, true, 4, 32, 256, kMaxBlockCodes, 1024};
        default:
            return {56, 128, 256, 2560, true, 4, 8, 32, kMaxBlockCodes, 1024};
    }
}

// {depth, niceLength, passes, blockBytes, minBlockCodes}. One pass priced with the previous
// block's statistics does as well as two on our corpus, at half the parsing time.
OptimalSettings optimalSettings(int level) {
    if (level == 8) return {8, 32, 1, 65000, 1024};
    return {12, 64, 1, 65000, 512};
}

// jlha (Debian's jlha-utils) loses the final match of some streams: 300 equal bytes as -lh5-
// come back as 257 bytes, 70,000 zeros as -lh6- as 69,889. Found by experiment on some 3,400
// streams of every method, made to end in every bit alignment: each loss had a match as the
// final code, with all of its bits inside the last byte and no padding bits after it (most,
// not all, such streams failed); no stream whose final code was a literal lost anything, and
// padding cannot help (other readers reject a trailing byte). So our streams always end with
// a literal: a final match gives up its last byte (a 3-byte match becomes three literals).
// Returns the tokens to write in place of `tokens`, which end at the end of `input`.
std::span<const LzToken> endWithLiteral(std::span<const LzToken> tokens,
                                        std::span<const std::uint8_t> input,
                                        std::vector<LzToken>& scratch) {
    const LzToken last = tokens.back();
    if (last.symbol < 256) return tokens;
    scratch.assign(tokens.begin(), tokens.end() - 1);
    const unsigned length = last.symbol - kLengthSymbolBase;
    const std::size_t end = input.size();
    if (length > kMinMatch) {
        scratch.push_back(matchToken(length - 1, last.offset + 1u));
        scratch.push_back(literalToken(input[end - 1]));
    } else {
        for (std::size_t i = end - length; i < end; ++i) scratch.push_back(literalToken(input[i]));
    }
    return scratch;
}

}  // namespace

Status encode(std::span<const std::uint8_t> input, const EncoderOptions& options,
              OutputSink& sink) {
    if (options.method != Method::Lh5 && options.method != Method::Lh6 &&
        options.method != Method::Lh7) {
        return Error::UnsupportedMethod;
    }
    if (input.empty()) return {};
    const LhParams params = lhParams(options.method);
    const int level = std::clamp(options.level, 1, 9);

    BitWriter bits;
    std::vector<LzToken> scratch;
    const BlockEmitter emit = [&](std::span<const LzToken> tokens, bool last) -> Status {
        if (last) tokens = endWithLiteral(tokens, input, scratch);
        while (tokens.size() > kMaxBlockCodes) {
            writeBlock(tokens.first(kMaxBlockCodes), params, bits);
            tokens = tokens.subspan(kMaxBlockCodes);
        }
        writeBlock(tokens, params, bits);
        if (last) bits.finish();
        Status s = sink.write(bits.bytes());
        bits.dropBytes();
        return s;
    };
    if (level >= 8) return parseOptimal(input, params, optimalSettings(level), emit);
    return parseLazy(input, params, lazySettings(level), emit);
}

}  // namespace lha
