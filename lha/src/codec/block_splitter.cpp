// Top-down halving: cheap (each level writes the tokens once more into a scratch buffer) and
// it finds the big shifts, such as code against data inside an executable.
#include "codec/block_splitter.h"

#include <vector>

#include "codec/bit_writer.h"
#include "codec/lh_block_writer.h"

namespace lha {
namespace {

std::size_t blockBits(std::span<const LzToken> tokens, const LhParams& params, BitWriter& scratch) {
    scratch.dropBytes();
    const std::size_t before = scratch.bitCount();
    writeBlock(tokens, params, scratch);
    return scratch.bitCount() - before;
}

void chooseBlocks(std::span<const LzToken> tokens, const LhParams& params, std::size_t minCodes,
                  std::size_t wholeBits, std::size_t offset, BitWriter& scratch,
                  std::vector<std::size_t>& ends) {
    if (tokens.size() >= 2 * minCodes) {
        const std::size_t half = tokens.size() / 2;
        const std::size_t leftBits = blockBits(tokens.first(half), params, scratch);
        const std::size_t rightBits = blockBits(tokens.subspan(half), params, scratch);
        if (leftBits + rightBits < wholeBits) {
            chooseBlocks(tokens.first(half), params, minCodes, leftBits, offset, scratch, ends);
            chooseBlocks(tokens.subspan(half), params, minCodes, rightBits, offset + half, scratch, ends);
            return;
        }
    }
    ends.push_back(offset + tokens.size());
}

}  // namespace

Status emitSplit(std::span<const LzToken> tokens, bool last, const LhParams& params,
                 std::size_t minCodes, const BlockEmitter& emit) {
    if (tokens.size() < 2 * minCodes) return emit(tokens, last);
    BitWriter scratch;
    std::vector<std::size_t> ends;
    chooseBlocks(tokens, params, minCodes, blockBits(tokens, params, scratch), 0, scratch, ends);
    std::size_t from = 0;
    for (std::size_t end : ends) {
        if (Status s = emit(tokens.subspan(from, end - from), last && end == tokens.size()); !s) return s;
        from = end;
    }
    return {};
}

}  // namespace lha
