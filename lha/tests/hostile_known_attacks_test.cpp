// The attacks other LHA readers fell to, one archive per published class of fault, crafted from
// the class's description: each gives its result, keeps the entry before it, writes nothing
// outside the destination, ends, and keeps its memory small.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "lha/unlha.h"
#include "support/hostile_harness.h"
#include "support/hostile_specs.h"
#include "support/lh_stream_for_tests.h"

namespace {

using namespace lha::test;
namespace r = lha::result;

constexpr long kPeakRssAboveBaselineMb = 400;  // loose: an obeyed size would claim gigabytes

// A -lh5- entry of `packed` that claims to decode to `originalSize` bytes.
EntrySpec lh5Entry(const Bytes& packed, std::size_t originalSize) {
    EntrySpec s = storedFile("packed.bin", "", 2);
    s.method = "-lh5-";
    s.packed = packed;
    s.original = Bytes(originalSize, 'x');
    return s;
}

// A -lh5- block header whose pre-table carries `preLengths` (then nothing useful).
Bytes lh5WithPreTable(const std::vector<std::uint8_t>& preLengths) {
    LhBlockWriter w(kLh5);
    w.bits().put(1000, 16);
    w.putPt(preLengths, 5, true);
    for (int i = 0; i < 64; ++i) w.bits().put(0x5A, 8);
    return w.finish();
}

// A -lh5- block with flat C codes and a position table carrying `pLengths`.
Bytes lh5WithPositionTable(const std::vector<std::uint8_t>& pLengths) {
    LhBlockWriter w(kLh5);
    w.header(100, flatLengths(510), pLengths);
    for (int i = 0; i < 100; ++i) w.literal('a');
    return w.finish();
}

const std::vector<std::string> kFirstOnly{kFirstName};

std::vector<HostileCase> attackCases() {
    return {
        // CVE-2017-5601: a level-1 header too small for its own fields; the size of its
        // extended headers, computed from it, went below zero.
        {"Level1HeaderSmallerThanItsFields",
         [] { return afterFirst({with(stored(1), [](EntrySpec& s) { s.headerSizeByte = 24; })}); },
         r::kBrokenArchive, kFirstOnly},
        {"Level1FirstExtendedSizeOf1",
         [] {
             return afterFirst({with(stored(1), [](EntrySpec& s) {
                 s.headerCrc = false;
                 s.extra = {{0x01, toBytes("n"), 1}};
             })});
         },
         r::kBrokenArchive, kFirstOnly},
        // CVE-2016-2347: a level-3 header length below the fixed header, subtracted from.
        {"Level3HeaderLengthZero",
         [] { return afterFirst({with(stored(3), [](EntrySpec& s) { s.totalHeaderSize = 0; })}); },
         r::kBrokenArchive, kFirstOnly},
        {"Level3HeaderLengthBelowFixedPart",
         [] { return afterFirst({with(stored(3), [](EntrySpec& s) { s.totalHeaderSize = 27; })}); },
         r::kBrokenArchive, kFirstOnly},
        {"Level3ExtendedSizeBelowItsOwnFields",
         [] {
             return afterFirst({with(stored(3), [](EntrySpec& s) {
                 s.extra = {{0x01, toBytes("n"), 3}};
             })});
         },
         r::kBrokenArchive, kFirstOnly},
        // CVE-2004-0234: names and folders longer than a reader's fixed buffers.
        {"FolderOf65000Bytes",
         [] {
             return afterFirst(
                 {with(stored(2),
                       [](EntrySpec& s) { s.directory = std::string(65000, 'd') + "\xFF"; }),
                  stored(1, "last.txt")});
         },
         r::kLimitExceeded,
         {kFirstName, "last.txt"}},
        {"NameOf1000Bytes",
         [] {
             return afterFirst({stored(2, std::string(1000, 'n')), stored(1, "last.txt")});
         },
         r::kCannotWrite,
         {kFirstName, "last.txt"}},
        // CVE-2004-0235: traversal with "..", and absolute paths written "//".
        {"DotDotInLevel0Name",
         [] {
             return afterFirst({stored(0, "../../escaped.txt"), stored(1, "last.txt")});
         },
         r::kUnsafeName,
         {kFirstName, "last.txt"}},
        {"DotDotInFolderHeader",
         [] {
             return afterFirst(
                 {with(stored(2, "escaped.txt"),
                       [](EntrySpec& s) { s.directory = std::string("..\xFF..\xFF"); }),
                  stored(1, "last.txt")});
         },
         r::kUnsafeName,
         {kFirstName, "last.txt"}},
        {"DoubleSlashAbsolutePath",
         [] { return afterFirst({stored(0, "//tmp/absolute.txt")}); },
         r::kOk,
         {kFirstName, "tmp", "tmp/absolute.txt"}},
        // libarchive 510 and 1284: an extended header, or the size field after it, reaching
        // past the header's end.
        {"ExtendedHeaderPastTheTotalSize",
         [] {
             return afterFirst({with(stored(2),
                                     [](EntrySpec& s) {
                                         s.extra = {{0x3F, Bytes(40, 'c'), std::nullopt}};
                                         s.totalHeaderSize = 60;
                                     }),
                                stored(1, "last.txt")});
         },
         r::kBrokenArchive, kFirstOnly},
        {"NextSizeFieldIsTheFilesLastByte",
         [] {
             Bytes bytes =
                 afterFirst({with(stored(2), [](EntrySpec& s) { s.packed.clear(); })}, false);
             bytes.resize(bytes.size() - 1);
             return bytes;
         },
         r::kBrokenArchive, kFirstOnly},
        // libarchive 551: a name length past the header, copied from.
        {"Level0NameLengthPastTheHeader",
         [] { return afterFirst({with(stored(0), [](EntrySpec& s) { s.nameLength = 250; })}); },
         r::kBrokenArchive, kFirstOnly},
        // libarchive 948: stored data whose CRC was computed past the bytes there are.
        {"StoredDataPastTheFileEnd",
         [] {
             Bytes bytes = afterFirst({storedFile("cut.txt", std::string(5000, 's'))}, false);
             bytes.resize(bytes.size() - 4000);
             return bytes;
         },
         r::kBrokenArchive, kFirstOnly},
        // gzip's LZH decoder: tables that overflow their arrays (more lengths than symbols,
        // codes over-subscribed, lengths past 16 bits), and input that ends into endless
        // empty blocks.
        {"PreTableOfMoreLengthsThanSymbols",
         [] {
             return afterFirst({lh5Entry(lh5WithPreTable(std::vector<std::uint8_t>(31, 5)), 1000)});
         },
         r::kBrokenArchive, kFirstOnly},
        {"PreTableOverSubscribed",
         [] {
             return afterFirst({lh5Entry(lh5WithPreTable(std::vector<std::uint8_t>(19, 1)), 1000)});
         },
         r::kBrokenArchive, kFirstOnly},
        {"PreTableLengthOf40Bits",
         [] {
             auto lengths = flatLengths(19);
             lengths[4] = 40;
             return afterFirst({lh5Entry(lh5WithPreTable(lengths), 1000)});
         },
         r::kBrokenArchive, kFirstOnly},
        {"PositionTableLengthOf30Bits",
         [] {
             auto lengths = flatLengths(14);
             lengths[13] = 30;
             return afterFirst({lh5Entry(lh5WithPositionTable(lengths), 100)});
         },
         r::kBrokenArchive, kFirstOnly},
        {"EndlessEmptyBlocks", [] { return afterFirst({lh5Entry(Bytes(64, 0), 1u << 26)}); },
         r::kBrokenArchive, kFirstOnly},
    };
}

class KnownAttack : public ::testing::TestWithParam<HostileCase> {};

TEST_P(KnownAttack, GivesItsResultAndTouchesNothingOutside) {
    expectContained(GetParam(), kPeakRssAboveBaselineMb);
}

INSTANTIATE_TEST_SUITE_P(Table, KnownAttack, ::testing::ValuesIn(attackCases()),
                         [](const auto& param) { return param.param.name; });

}  // namespace
