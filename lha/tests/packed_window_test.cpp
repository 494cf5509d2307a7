// Small entries' packed bytes read ahead together: each entry still gets exactly its own bytes,
// whatever was read before it, and one that the file cuts off still reads as failed.
#include <gtest/gtest.h>

#include "archive/archive_reader.h"
#include "support/archive_builder.h"
#include "support/files.h"

namespace lha {
namespace {

using test::Bytes;

Bytes bytesOf(ByteInput& input) {
    Bytes all;
    for (auto piece = input.next(); !piece.empty(); piece = input.next())
        all.insert(all.end(), piece.begin(), piece.end());
    return all;
}

TEST(PackedWindow, EachEntryGetsItsOwnBytesAndACutOneFails) {
    test::TempDir dir;
    test::ArchiveBuilder builder;
    std::vector<Bytes> contents;
    // Small ones around a large one, read as it goes (beyond the window).
    for (const std::size_t size : {std::size_t{10}, std::size_t{0}, std::size_t{3000},
                                   std::size_t{200000}, std::size_t{70}, std::size_t{5000}}) {
        Bytes bytes(size);
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<std::uint8_t>(i * 7 + contents.size());
        auto file = test::storedFile("f" + std::to_string(contents.size()), "");
        file.packed = bytes;
        builder.add(file);
        contents.push_back(bytes);
    }
    Bytes archive = builder.endMarker(false).build();
    ASSERT_GT(archive.size(), 1000u);
    archive.erase(archive.end() - 1000, archive.end());  // into the last entry's data
    test::writeFile(dir / "a.lzh", archive);
    auto reader = ArchiveReader::open(dir / "a.lzh");
    ASSERT_TRUE(reader.ok());
    ASSERT_EQ(reader->entries().size(), contents.size());

    for (const std::uint64_t limit : {std::uint64_t{0}, std::uint64_t{UINT64_MAX}}) {
        SCOPED_TRACE(limit);
        PackedWindow window;
        window.readUpTo(limit);
        // In order, then again backwards: nothing held from before is taken for another entry.
        for (const bool backwards : {false, true}) {
            for (std::size_t n = 0; n < contents.size(); ++n) {
                const std::size_t k = backwards ? contents.size() - 1 - n : n;
                SCOPED_TRACE(k);
                const auto input = window.packedData(*reader, reader->entries()[k]);
                const Bytes got = bytesOf(*input);
                const bool cut = k + 1 == contents.size();
                EXPECT_EQ(input->failed(), cut);
                if (cut)
                    EXPECT_EQ(got, Bytes(contents[k].begin(), contents[k].end() - 1000));
                else
                    EXPECT_EQ(got, contents[k]);
            }
        }
    }
}

}  // namespace
}  // namespace lha
