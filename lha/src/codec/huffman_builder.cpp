// Huffman lengths by the two-queue method over sorted leaves, then limited to the maximum by
// moving leaves until the Kraft sum is exactly one again.
#include "codec/huffman_builder.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <vector>

namespace lha {

void buildCodeLengths(std::span<const std::uint32_t> freqs, std::span<std::uint8_t> lengths,
                      unsigned maxLength) {
    assert(freqs.size() == lengths.size());
    assert(maxLength >= 1 && maxLength <= kMaxCodeLength);
    std::fill(lengths.begin(), lengths.end(), std::uint8_t{0});

    // Leaves in increasing frequency, ties in symbol order: keys of frequency and symbol sort
    // faster than a stable sort by frequency. Small tables stay on the stack.
    constexpr std::size_t kSmall = 512;
    std::array<std::uint64_t, kSmall> smallKeys;
    std::vector<std::uint64_t> largeKeys;
    std::span<std::uint64_t> keys(smallKeys);
    if (freqs.size() > kSmall) {
        largeKeys.resize(freqs.size());
        keys = largeKeys;
    }
    std::size_t n = 0;
    for (std::size_t s = 0; s < freqs.size(); ++s) {
        if (freqs[s] != 0) keys[n++] = (std::uint64_t{freqs[s]} << 32) | s;
    }
    if (n == 0) return;
    if (n == 1) {
        lengths[static_cast<std::uint32_t>(keys[0])] = 1;
        return;
    }
    std::sort(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(n));
    auto leaf = [&](std::size_t i) { return static_cast<std::uint32_t>(keys[i]); };

    // Nodes 0..n-1 are leaves (in sorted order), n.. are internal nodes in creation order;
    // internal nodes are created with non-decreasing weights, so two queues suffice.
    std::vector<std::uint64_t> largeWeight;
    std::vector<std::uint32_t> largeParent;
    std::array<std::uint64_t, 2 * kSmall> smallWeight;
    std::array<std::uint32_t, 2 * kSmall> smallParent;
    std::span<std::uint64_t> weight(smallWeight);
    std::span<std::uint32_t> parent(smallParent);
    if (n > kSmall) {
        largeWeight.resize(2 * n);
        largeParent.resize(2 * n);
        weight = largeWeight;
        parent = largeParent;
    }
    for (std::size_t i = 0; i < n; ++i) weight[i] = keys[i] >> 32;
    std::size_t nextLeaf = 0;
    std::size_t nextNode = n;
    auto takeSmallest = [&](std::size_t created) {
        if (nextLeaf < n && (nextNode >= created || weight[nextLeaf] <= weight[nextNode])) {
            return nextLeaf++;
        }
        return nextNode++;
    };
    for (std::size_t node = n; node < 2 * n - 1; ++node) {
        const std::size_t a = takeSmallest(node);
        const std::size_t b = takeSmallest(node);
        weight[node] = weight[a] + weight[b];
        parent[a] = parent[b] = static_cast<std::uint32_t>(node);
    }

    // Depths top-down: the root is the last node, parents come after their children. The
    // weights are no longer needed and hold the depths.
    std::span<std::uint64_t> depth = weight;
    depth[2 * n - 2] = 0;
    for (std::size_t node = 2 * n - 2; node-- > 0;) depth[node] = depth[parent[node]] + 1;

    // Count leaves per length, clamping at maxLength, then restore Kraft sum == 2^maxLength.
    std::array<std::uint32_t, 64> count{};
    for (std::size_t i = 0; i < n; ++i) ++count[std::min<std::uint64_t>(depth[i], maxLength)];
    const std::uint64_t full = std::uint64_t{1} << maxLength;
    std::uint64_t kraft = 0;
    for (unsigned len = 1; len <= maxLength; ++len) kraft += count[len] << (maxLength - len);
    while (kraft > full) {
        // Lengthen the deepest leaf that is still shorter than the maximum.
        unsigned len = maxLength - 1;
        while (count[len] == 0) --len;
        --count[len];
        ++count[len + 1];
        kraft -= std::uint64_t{1} << (maxLength - len - 1);
    }
    while (kraft < full) {
        // Shorten the deepest leaf whose gain still fits.
        unsigned len = maxLength;
        while (count[len] == 0 || (std::uint64_t{1} << (maxLength - len)) > full - kraft) --len;
        --count[len];
        ++count[len - 1];
        kraft += std::uint64_t{1} << (maxLength - len);
    }

    // Shortest lengths to the most frequent symbols.
    std::size_t i = n;
    for (unsigned len = 1; len <= maxLength; ++len) {
        for (std::uint32_t k = 0; k < count[len]; ++k)
            lengths[leaf(--i)] = static_cast<std::uint8_t>(len);
    }
    assert(i == 0);
}

void buildCanonicalCodes(std::span<const std::uint8_t> lengths, std::span<std::uint16_t> codes) {
    assert(lengths.size() == codes.size());
    std::array<std::uint32_t, kMaxCodeLength + 2> count{};
    for (std::uint8_t len : lengths) ++count[len];
    std::array<std::uint32_t, kMaxCodeLength + 2> next{};
    std::uint32_t code = 0;
    count[0] = 0;
    for (unsigned len = 1; len <= kMaxCodeLength; ++len) {
        code = (code + count[len - 1]) << 1;
        next[len] = code;
    }
    for (std::size_t s = 0; s < lengths.size(); ++s) {
        const unsigned len = lengths[s];
        codes[s] = len == 0 ? 0 : static_cast<std::uint16_t>(next[len]++);
    }
}

}  // namespace lha
