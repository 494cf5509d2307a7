// Top-down halving: cheap (each level counts the symbols once more and builds two codes) and
// it finds the big shifts, such as code against data inside an executable.
#include "codec/block_splitter.h"

#include <vector>

#include "codec/lh_block_writer.h"

namespace lha {
namespace {

void chooseBlocks(std::span<const LzToken> tokens, const LhParams& params, std::size_t minCodes,
                  std::size_t wholeBits, std::size_t offset, std::vector<std::size_t>& ends) {
    if (tokens.size() >= 2 * minCodes) {
        const std::size_t half = tokens.size() / 2;
        const std::size_t leftBits = blockBits(tokens.first(half), params);
        const std::size_t rightBits = blockBits(tokens.subspan(half), params);
        if (leftBits + rightBits < wholeBits) {
            chooseBlocks(tokens.first(half), params, minCodes, leftBits, offset, ends);
            chooseBlocks(tokens.subspan(half), params, minCodes, rightBits, offset + half, ends);
            return;
        }
    }
    ends.push_back(offset + tokens.size());
}

}  // namespace

Status emitSplit(std::span<const LzToken> tokens, bool last, const LhParams& params,
                 std::size_t minCodes, const BlockEmitter& emit) {
    if (tokens.size() < 2 * minCodes) return emit(tokens, last);
    std::vector<std::size_t> ends;
    chooseBlocks(tokens, params, minCodes, blockBits(tokens, params), 0, ends);
    std::size_t from = 0;
    for (std::size_t end : ends) {
        if (Status s = emit(tokens.subspan(from, end - from), last && end == tokens.size()); !s)
            return s;
        from = end;
    }
    return {};
}

}  // namespace lha
