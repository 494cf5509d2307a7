// -lh2- and -lh3- (early LHA 2 betas): an 8 KiB window and one alphabet of 286 symbols, 256
// literals, lengths 3..31 and an escape followed by 8 bits for lengths 32..256. Positions are a
// 7-bit upper part and 6 raw bits. -lh3- sends static Huffman codes per block; -lh2- adapts two
// trees as it goes.
#include <algorithm>
#include <array>

#include "codec/adaptive_tree.h"
#include "codec/bit_reader.h"
#include "codec/decoder.h"
#include "codec/huffman_decoder.h"
#include "codec/output_window.h"
#include "codec/stream_decoders.h"

namespace lha {
namespace {

constexpr std::size_t kWindow = 8192;
constexpr unsigned kSymbols = 286;
constexpr unsigned kEscape = 285;     // + 8 bits: symbols 285..540
constexpr unsigned kMaxSymbol = 509;  // a match of 256
constexpr unsigned kLengthBase = 253;
constexpr unsigned kPositions = 128;

// The symbol after the escape's extra bits; needs 8 bits available.
inline std::uint32_t unescape(std::uint32_t c, BitReader& in) noexcept {
    return c == kEscape ? c + in.take(8) : c;
}

// ---- -lh3- ----

constexpr unsigned kCRootBits = 10;
constexpr unsigned kPRootBits = 8;

// The position code used when a block sends none: lengths 2, 4, 5, 6, 7, 8, 9 over runs of
// 1, 2, 3, 7, 18, 47 and 50 symbols.
HuffmanDecoder makeFixedPositions() {
    std::array<std::uint8_t, kPositions> lengths{};
    unsigned p = 0;
    for (auto [count, len] :
         {std::pair{1u, 2}, {2u, 4}, {3u, 5}, {7u, 6}, {18u, 7}, {47u, 8}, {50u, 9}})
        for (unsigned k = 0; k < count; ++k) lengths[p++] = static_cast<std::uint8_t>(len);
    HuffmanDecoder code(kPRootBits, kPositions);
    [[maybe_unused]] Status st = code.build(lengths);
    return code;
}

class Lh3Decoder {
  public:
    explicit Lh3Decoder(ByteInput& packed)
        : in_(packed), c_(kCRootBits, kSymbols), p_(kPRootBits, kPositions) {}
    Status run(std::uint64_t originalSize, OutputSink& sink);

  private:
    Status readBlockHeader();
    // Lengths of `count` symbols, `read` giving each one. Three leading lengths of 1 cannot
    // start a prefix code: they announce a single symbol of `singleBits` bits instead.
    template <class ReadLength>
    Status readLengths(HuffmanDecoder& table, unsigned count, unsigned singleBits, ReadLength read);

    BitReader in_;
    HuffmanDecoder c_, p_;
    const HuffmanDecoder* positions_ = &p_;
    std::uint32_t blockLeft_ = 0;
};

template <class ReadLength>
Status Lh3Decoder::readLengths(HuffmanDecoder& table, unsigned count, unsigned singleBits,
                               ReadLength read) {
    std::array<std::uint8_t, kSymbols> lengths{};
    for (unsigned s = 0; s < count; ++s) {
        lengths[s] = static_cast<std::uint8_t>(read());
        if (s == 2 && lengths[0] == 1 && lengths[1] == 1 && lengths[2] == 1) {
            const unsigned only = in_.read(singleBits);
            if (only >= count) return Error::BadData;
            table.buildSingle(static_cast<std::uint16_t>(only));
            return {};
        }
    }
    return table.build({lengths.data(), count});
}

Status Lh3Decoder::readBlockHeader() {
    auto pastEnd = [&] { return in_.consumedBits() > in_.totalBits(); };
    blockLeft_ = in_.read(16);
    if (pastEnd()) return Error::Truncated;
    if (blockLeft_ == 0) return Error::BadData;
    Status st = readLengths(c_, kSymbols, 9, [&] { return in_.read(1) ? in_.read(4) + 1 : 0; });
    if (st) {
        static const HuffmanDecoder kFixed = makeFixedPositions();
        if (in_.read(1) == 1) {
            st = readLengths(p_, kPositions, 7, [&] { return in_.read(4); });
            positions_ = &p_;
        } else {
            positions_ = &kFixed;
        }
    }
    if (pastEnd()) return Error::Truncated;
    return st;
}

Status Lh3Decoder::run(std::uint64_t originalSize, OutputSink& sink) {
    OutputWindow out(kWindow, originalSize);
    while (!out.finished()) {
        const OutputWindow::Segment seg = out.segment();
        std::uint8_t* p = seg.cur;
        while (p < seg.end) {
            if (blockLeft_ == 0)
                if (Status st = readBlockHeader(); !st) return st;
            --blockLeft_;
            in_.refill();  // code 16, escape 8, position code 16, raw 6
            const std::uint32_t c = unescape(c_.decode(in_), in_);
            if (c < 256) {
                *p++ = static_cast<std::uint8_t>(c);
                continue;
            }
            const std::size_t len = c - kLengthBase;
            const std::size_t dist = (std::size_t{positions_->decode(in_)} << 6 | in_.take(6)) + 1;
            if (c > kMaxSymbol || len > static_cast<std::size_t>(seg.limit - p))
                return in_.overrun() ? Error::Truncated : Error::BadData;
            copyMatch(p, dist, len);
            p += len;
            if (in_.farPastEnd()) return Error::Truncated;
        }
        if (in_.overrun()) return Error::Truncated;
        if (Status st = out.commit(p, sink); !st) return st;
    }
    return {};
}

// ---- -lh2- ----

// The position tree: it starts as a single leaf (symbol 0) and gains leaf p once 64·p bytes
// exist, until all 128 are there. Node 0 is the root; weights never increase with the index; an
// internal node's children are k (bit 0) and k - 1 (bit 1).
class PositionTree {
  public:
    explicit PositionTree(bool countLoneLeaf) : countLoneLeaf_(countLoneLeaf) {
        node_[0] = leaf(0);
        weight_[0] = 1;
    }

    // Whether a position was decoded while the tree was its lone root leaf: only then do the
    // two readings of that leaf's weight give different trees.
    bool loneLeafUsed() const { return loneLeafUsed_; }

    // Adds the leaves that `produced` bytes of output make reachable.
    void grow(std::uint64_t produced) {
        while (produced > nextAt_) {
            addLeaf(static_cast<unsigned>(nextAt_ / 64));
            nextAt_ = nextAt_ + 64 >= kWindow ? kNever : nextAt_ + 64;
        }
    }

    // One position symbol (the upper 7 bits), or -1 if the tree is broken.
    int decode(BitReader& in) {
        unsigned n = 0;
        for (unsigned depth = 0; !isLeaf(node_[n]); ++depth) {
            if (depth >= kNodes) return -1;
            if (in.available() == 0) in.refill();
            n = node_[n] - in.take(1);
        }
        const unsigned p = symbolOf(node_[n]);
        update(p);
        return static_cast<int>(p);
    }

  private:
    static constexpr unsigned kNodes = 2 * kPositions - 1;
    static constexpr std::uint32_t kRootWeight = 0xFFFFFFFF;  // never ties with a node
    static constexpr std::uint64_t kNever = ~std::uint64_t{0};
    static constexpr std::uint16_t kLeafFlag = 0x8000;

    static std::uint16_t leaf(unsigned p) { return static_cast<std::uint16_t>(kLeafFlag | p); }
    static bool isLeaf(std::uint16_t node) { return node & kLeafFlag; }
    static unsigned symbolOf(std::uint16_t node) { return node & 0x7Fu; }

    // Makes node i's children (or its leaf) point back at it.
    void link(unsigned i) {
        const std::uint16_t node = node_[i];
        if (isLeaf(node)) {
            leafOf_[symbolOf(node)] = static_cast<std::uint16_t>(i);
        } else {
            parent_[node] = parent_[node - 1u] = static_cast<std::uint16_t>(i);
        }
    }

    void addLeaf(unsigned p) {
        const unsigned a = last_ + 1, b = last_ + 2;
        node_[a] = node_[last_];
        weight_[a] = weight_[last_];
        node_[b] = leaf(p);
        weight_[b] = 0;
        node_[last_] = static_cast<std::uint16_t>(b);  // bit 0: the new leaf, bit 1: the old one
        if (last_ == 0) weight_[0] = kRootWeight;
        link(last_);
        link(a);
        link(b);
        last_ = b;
        update(p);
    }

    void update(unsigned p) {
        if (uses_ == 0x8000) {
            rebuild();
            uses_ = weight_[0];
            weight_[0] = kRootWeight;
        }
        unsigned n = leafOf_[p];
        if (n == 0) {  // the lone root leaf
            loneLeafUsed_ = true;
            if (countLoneLeaf_) ++weight_[0];
        }
        while (n != 0) {
            // The first node of n's weight; weights are ordered, so equal ones are adjacent.
            unsigned y = n;
            while (y > 1 && weight_[y - 1] == weight_[n]) --y;
            if (y != n) {
                std::swap(node_[n], node_[y]);
                link(n);
                link(y);
                n = y;
            }
            ++weight_[n];
            n = parent_[n];
        }
        ++uses_;
    }

    // Halves the weights and rebuilds the tree from its leaves.
    void rebuild() {
        if (last_ == 0) {
            weight_[0] = (weight_[0] + 1) / 2;
            return;
        }
        std::array<std::uint16_t, kPositions> leaves{};
        std::array<std::uint32_t, kPositions> weights{};
        unsigned count = 0;
        for (unsigned i = 0; i <= last_; ++i) {
            if (!isLeaf(node_[i])) continue;
            leaves[count] = node_[i];
            weights[count] = (weight_[i] + 1) / 2;
            ++count;
        }
        // Leaves go in from the end, smallest first; each pair of placed nodes becomes an
        // internal node placed after the leaves that weigh no more than it.
        int i = static_cast<int>(last_);
        int pair = i - 1;
        auto at = [](int v) { return static_cast<std::size_t>(v); };
        auto placeLeaf = [&] {
            --count;
            node_[at(i)] = leaves[count];
            weight_[at(i)] = weights[count];
            --i;
        };
        while (i >= 0) {
            while (i >= pair && count > 0) placeLeaf();
            if (i < 0 || pair < 0) break;
            const std::uint32_t f = weight_[at(pair)] + weight_[at(pair + 1)];
            while (count > 0 && weights[count - 1] <= f && i > 0) placeLeaf();
            node_[at(i)] = static_cast<std::uint16_t>(pair + 1);
            weight_[at(i)] = f;
            --i;
            pair -= 2;
        }
        for (unsigned n = 0; n <= last_; ++n) link(n);
    }

    std::array<std::uint16_t, kNodes> node_{};  // leaf flag | symbol, or k
    std::array<std::uint32_t, kNodes> weight_{};
    std::array<std::uint16_t, kNodes> parent_{};
    std::array<std::uint16_t, kPositions> leafOf_{};
    unsigned last_ = 0;
    std::uint32_t uses_ = 0;
    std::uint64_t nextAt_ = 64;
    bool countLoneLeaf_;
    bool loneLeafUsed_ = false;
};

}  // namespace

Status decodeLh3(ByteInput& packed, std::uint64_t originalSize, OutputSink& sink) {
    Lh3Decoder decoder(packed);
    return decoder.run(originalSize, sink);
}

Status decodeLh2(ByteInput& packed, std::uint64_t originalSize, OutputSink& sink,
                 Lh2Reading reading, bool* readingsDiffer) {
    BitReader in(packed);
    AdaptiveTree<kSymbols> symbols;
    PositionTree positions(reading == Lh2Reading::CountLoneLeaf);
    // Matches that start within the first 64 bytes use the lone leaf; after them the answer
    // is known.
    auto probed = [&](std::uint64_t produced) {
        if (readingsDiffer == nullptr || produced <= 64) return false;
        *readingsDiffer = positions.loneLeafUsed();
        return true;
    };
    OutputWindow out(kWindow, originalSize);
    while (!out.finished()) {
        const OutputWindow::Segment seg = out.segment();
        std::uint8_t* p = seg.cur;
        while (p < seg.end) {
            std::uint32_t c = symbols.decode(in);
            if (c < 256) {
                *p++ = static_cast<std::uint8_t>(c);
                continue;
            }
            in.refill();
            c = unescape(c, in);
            positions.grow(out.produced(p));
            const int upper = positions.decode(in);
            if (upper < 0) return Error::BadData;
            in.refill();
            const std::size_t dist = (static_cast<std::size_t>(upper) << 6 | in.take(6)) + 1;
            const std::size_t len = c - kLengthBase;
            if (c > kMaxSymbol || len > static_cast<std::size_t>(seg.limit - p))
                return in.overrun() ? Error::Truncated : Error::BadData;
            copyMatch(p, dist, len);
            p += len;
            if (in.farPastEnd()) return Error::Truncated;
            if (probed(out.produced(p))) return {};
        }
        if (in.overrun()) return Error::Truncated;
        if (probed(out.produced(p))) return {};
        if (Status st = out.commit(p, sink); !st) return st;
    }
    if (readingsDiffer != nullptr) *readingsDiffer = positions.loneLeafUsed();
    return {};
}

}  // namespace lha
