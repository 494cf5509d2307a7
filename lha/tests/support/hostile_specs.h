// Building blocks of the hostile-archive tests: a harmless entry to put in front of a hostile
// one (the walk must keep it), compressed entries from our own encoder, archive cuts.
#pragma once

#include <string>
#include <vector>

#include "codec/encoder.h"
#include "support/archive_builder.h"

namespace lha::test {

inline constexpr const char kFirstName[] = "first.txt";
inline constexpr const char kFirstText[] = "the entry before the hostile one\n";

inline EntrySpec firstEntry() {
    return test::storedFile(kFirstName, kFirstText);
}

// An archive of the harmless first entry followed by `entryList`.
inline Bytes afterFirst(std::vector<EntrySpec> entryList, bool endMarker = true) {
    test::ArchiveBuilder builder;
    builder.add(firstEntry());
    for (auto& s : entryList) builder.add(std::move(s));
    return builder.endMarker(endMarker).build();
}

inline Bytes encodedWith(const Bytes& input, Method method, int level = 5) {
    VectorSink sink;
    EncoderOptions options;
    options.method = method;
    options.level = level;
    if (!encode(input, options, sink)) throw std::runtime_error("encoding failed");
    return sink.bytes;
}

inline Bytes someText(std::size_t size, unsigned seed = 1) {
    static const char kWords[] = "lorem ipsum dolor sit amet, consectetur adipiscing elit. ";
    Bytes out;
    unsigned x = seed;
    while (out.size() < size) {
        x = x * 1103515245u + 12345u;
        out.push_back(static_cast<std::uint8_t>(kWords[(x >> 16) % (sizeof kWords - 1)]));
    }
    return out;
}

inline EntrySpec compressedFile(std::string name, const Bytes& original,
                                Method method = Method::Lh5, int level = 2) {
    EntrySpec s;
    s.level = level;
    s.method = std::string(methodId(method));
    s.name = std::move(name);
    s.packed = encodedWith(original, method);
    s.original = original;
    return s;
}

}  // namespace lha::test
