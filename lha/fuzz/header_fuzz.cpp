// The header parser and archive walk over arbitrary bytes: every entry it accepts must lie
// inside the input, and everything the listing and the path rules derive from it must hold up.
#include <cstddef>
#include <cstdint>
#include <span>

#include "archive/archive_reader.h"
#include "archive/safe_path.h"
#include "command/list_format.h"
#include "fuzz_support.h"
#include "header/header_reader.h"

using lha::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);

    // A header read straight at offset 0, as the walk does after the stub scan.
    if (auto header = lha::readHeader(bytes, 0); header && header->has_value()) {
        const lha::Entry& e = **header;
        require(e.dataOffset <= size && e.packedSize <= size - e.dataOffset,
                "an accepted header's data lies inside the input");
    }

    auto reader = lha::ArchiveReader::fromBytes(bytes);
    if (!reader) return 0;
    require(reader->firstHeaderOffset() < size, "the first header lies inside the input");
    require(reader->entriesEnd() <= size, "the walk ends inside the input");
    std::uint64_t previousEnd = reader->firstHeaderOffset();
    std::uint64_t original = 0, packed = 0;
    const auto& entries = reader->entries();
    for (const lha::Entry& e : entries) {
        require(e.headerOffset == previousEnd, "each entry starts where the previous one ends");
        require(e.headerOffset < e.dataOffset, "the data follows its header");
        require(e.dataOffset <= size, "an entry's data starts inside the input");
        // Only the last entry may be one whose data the input cuts off, and the walk says so.
        const bool cut = e.packedSize > size - e.dataOffset;
        require(!cut || (&e == &entries.back() && reader->endsInCutEntry()),
                "an entry's data lies inside the input, but for a cut-off last entry");
        require(reader->packedBytes(e).size() == (cut ? size - e.dataOffset : e.packedSize),
                "packed data has its size, or what there is of it");
        previousEnd = e.end();
        original += e.originalSize;
        packed += e.packedSize;

        const std::string line = lha::formatEntryLine(e, 1);
        require(!line.empty() && line.back() == '\n', "an entry line ends in a line feed");
        require(line.find('\n') == line.size() - 1, "an entry line holds one line feed");
        require(line.size() > 60 && line[59] == '\t', "the tail starts at position 60");
        const std::string escaped = lha::escapeListPath(e.path);
        for (char c : escaped)
            require(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F,
                    "no control byte in the tail");

        if (auto parts = lha::safeComponents(e)) {
            for (const std::string& part : *parts) {
                require(!part.empty() && part != "." && part != "..", "no empty or dot component");
                require(part.find('/') == std::string::npos, "a component holds no slash");
                require(part.find('\0') == std::string::npos, "a component holds no NUL");
            }
        }
    }
    const std::string totals = lha::formatTotalsLine(reader->entries().size(), original, packed, 0);
    require(!totals.empty() && totals.back() == '\n', "the totals line ends in a line feed");
    return 0;
}
