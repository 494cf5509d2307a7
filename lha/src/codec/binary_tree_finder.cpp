// Trees group positions by a hash of four bytes, which keeps them small; a plain table of
// the latest position per three-byte hash supplies the short matches. Each insertion re-roots its
// hash's tree at the new position: the walk from the old root splits the tree into the nodes that
// sort below and above the new suffix, as in a splay of a binary search tree, and remembers the
// longest common prefixes on both sides so that a comparison never restarts from the first byte.
#include "codec/binary_tree_finder.h"

#include <algorithm>

#include "codec/match_length.h"

namespace lha {
namespace {

// Four times the chains' table: where two three-byte groups share a slot, the later one hides
// the other's nearest match (text 0.01% smaller at -best, for 192 KiB more).
constexpr unsigned kTreeHash3Bits = kHash3Bits + 2;

}  // namespace

BinaryTreeFinder::BinaryTreeFinder(std::span<const std::uint8_t> input, unsigned windowSize,
                                   unsigned depth, unsigned niceLength)
    // A ring of two windows, so that a slot is reused only after its position left the window:
    // data that repeats at exactly the window size has all of its matches at that distance.
    : input_(input),
      window_(windowSize),
      depth_(depth),
      niceLength_(niceLength),
      hashBits_(mainHashBits(windowSize)),
      mask_(2 * windowSize - 1),
      head_(std::size_t{1} << hashBits_, 0),
      head3_(std::size_t{1} << kTreeHash3Bits, 0),
      tree_(4 * std::size_t{windowSize}, 0) {}

void BinaryTreeFinder::reset() {
    refs_ = PositionRefs();
    std::fill(head_.begin(), head_.end(), 0);
    std::fill(head3_.begin(), head3_.end(), 0);
    std::fill(tree_.begin(), tree_.end(), 0);
}

unsigned BinaryTreeFinder::walk(std::size_t pos, Match* out) {
    const std::size_t remaining = input_.size() - pos;
    if (remaining < 4) return 0;  // the last three bytes are never worth a match
    const std::uint8_t* cur = input_.data() + pos;
    const unsigned fullLimit = remaining < kMaxMatch ? static_cast<unsigned>(remaining) : kMaxMatch;
    const unsigned limit = niceLength_ < fullLimit ? niceLength_ : fullLimit;
    const std::uint32_t curRef = ref(pos);
    unsigned bestLen = kMinMatch - 1;
    unsigned count = 0;

    // The closest position sharing three bytes; the tree below only holds four-byte groups.
    const std::uint32_t h3 = hash3(cur, kTreeHash3Bits);
    const std::uint32_t near = head3_[h3];
    head3_[h3] = curRef;
    if (out != nullptr && near != 0 && curRef - near <= window_) {
        const std::uint8_t* p = cur - (curRef - near);
        const unsigned len = matchLength(p, cur, limit);
        if (len >= kMinMatch) {
            bestLen = len;
            out[count++] = {len, curRef - near};
        }
    }

    const std::uint32_t h = hash4(cur, hashBits_);
    std::uint32_t cand = head_[h];
    head_[h] = curRef;

    std::uint32_t* smallerSlot = &tree_[2 * (curRef & mask_)];
    std::uint32_t* largerSlot = smallerSlot + 1;
    unsigned smallerLen = 0;  // common prefix with every node on the smaller side
    unsigned largerLen = 0;
    for (unsigned steps = depth_;; --steps) {
        const std::uint32_t distance = curRef - cand;
        if (cand == 0 || distance > window_ || steps == 0) {
            *smallerSlot = 0;
            *largerSlot = 0;
            break;
        }
        std::uint32_t* node = &tree_[2 * (cand & mask_)];
        const std::uint8_t* p = cur - distance;
        unsigned len = std::min(smallerLen, largerLen);
        len += matchLength(p + len, cur + len, limit - len);
        if (len > bestLen) {
            bestLen = len;
            if (out != nullptr) out[count++] = {len, distance};
        }
        if (len == limit) {
            // Equal as far as we can see: the new node takes over both subtrees.
            *smallerSlot = node[0];
            *largerSlot = node[1];
            break;
        }
        if (p[len] < cur[len]) {
            *smallerSlot = cand;
            smallerSlot = node + 1;
            cand = *smallerSlot;
            smallerLen = len;
        } else {
            *largerSlot = cand;
            largerSlot = node;
            cand = *largerSlot;
            largerLen = len;
        }
    }
    if (count != 0 && out[count - 1].length == limit && limit < fullLimit) {
        Match& longest = out[count - 1];
        longest.length +=
            matchLength(cur - longest.distance + limit, cur + limit, fullLimit - limit);
    }
    return count;
}

}  // namespace lha
