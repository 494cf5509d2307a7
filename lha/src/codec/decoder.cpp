// Dispatch from a method to its decoder; stored methods are copied through in chunks.
#include "codec/decoder.h"

#include <algorithm>

#include "codec/stream_decoders.h"

namespace lha {
namespace {

// Both size checks come before the first write, so a mismatch in the announced lengths leaves the
// sink untouched. The copy itself relies on the pieces adding up to what size() promised.
Status copyStored(ByteInput& packed, std::uint64_t originalSize, OutputSink& sink) {
    if (packed.size() < originalSize) return Error::Truncated;
    if (packed.size() > originalSize) return Error::BadData;
    // Handed on in slices of at most 1 MiB, so progress and sinks see steady chunks.
    constexpr std::size_t kSlice = std::size_t{1} << 20;
    std::uint64_t copied = 0;
    for (auto piece = packed.next(); !piece.empty(); piece = packed.next()) {
        copied += piece.size();
        // A piece of 2.5 MiB goes out as 1, 1 and 0.5 MiB; slices never span two pieces, since a
        // piece is valid only until the next call of next().
        for (std::size_t at = 0; at < piece.size(); at += kSlice)
            if (Status st = sink.write(piece.subspan(at, std::min(kSlice, piece.size() - at))); !st)
                return st;
    }
    // An input may announce the right size and still end early, as when a read fails; by then the
    // sink already holds the bytes that did arrive.
    return copied < originalSize ? Status{Error::Truncated} : Status{};
}

}  // namespace

Status decode(Method method, std::span<const std::uint8_t> packed, std::uint64_t originalSize,
              OutputSink& sink) {
    // Lives on the stack until the decoder returns, and refers to the caller's bytes without
    // copying them.
    MemoryInput input(packed);
    return decode(method, input, originalSize, sink);
}

Status decode(Method method, ByteInput& packed, std::uint64_t originalSize, OutputSink& sink) {
    if (!isDecodable(method)) return Error::UnsupportedMethod;
    if (isStored(method)) return copyStored(packed, originalSize, sink);
    // Judged by the original size alone: `packed` is not read, and nothing is written.
    if (method == Method::Lhd) return originalSize == 0 ? Status{} : Status{Error::BadData};
    // Must follow the stored branch, where zero original bytes with a non-empty stream is BadData;
    // here the packed bytes are ignored.
    if (originalSize == 0) return {};
    switch (method) {
        case Method::Lh1:
            return decodeLh1(packed, originalSize, sink);
        case Method::Lh4:
            // Lh4 to Lh7 share one decoder and differ only in these three parameters.
            return decodeLh({12, 14, 4}, packed, originalSize, sink);
        case Method::Lh5:
            return decodeLh({13, 14, 4}, packed, originalSize, sink);
        case Method::Lh6:
            return decodeLh({15, 16, 5}, packed, originalSize, sink);
        case Method::Lh7:
            return decodeLh({16, 17, 5}, packed, originalSize, sink);
        case Method::Lhark:
            return decodeLhark(packed, originalSize, sink);
        case Method::Lh2:
            return decodeLh2(packed, originalSize, sink, Lh2Reading::CountLoneLeaf);
        case Method::Lh3:
            return decodeLh3(packed, originalSize, sink);
        case Method::Pm1:
            return decodePm1(packed, originalSize, sink);
        case Method::Pm2:
            return decodePm2(packed, originalSize, sink);
        case Method::Lzs:
            return decodeLzs(packed, originalSize, sink);
        case Method::Lz5:
            return decodeLz5(packed, originalSize, sink);
        // Reached if isDecodable() accepts a method that has no case above.
        default:
            return Error::UnsupportedMethod;
    }
}

}  // namespace lha
