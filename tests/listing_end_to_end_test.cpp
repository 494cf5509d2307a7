// Listing with the real engine behind the POSIX platform: archives from the corpus, and one of
// more than a thousand entries made by the engine itself.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <lha/codepage.h>
#include "app/form1.h"

#include "platform/posix_platform.h"
#include "support/fake_window.h"

namespace mokuren {
namespace {

namespace fs = std::filesystem;

// The manifest writes every byte past ASCII as \xNN: the stored bytes, UTF-8 or CP932. The list
// shows CP932 either way.
std::string manifestPathToCp932(const std::string& field) {
    std::string raw;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // The bound makes sure that both digits exist, so a cut-off escape at the end is copied as
        // it stands. Skipping three here and one in the loop header passes the four characters of
        // \xNN.
        if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] == 'x') {
            raw += static_cast<char>(std::stoi(field.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            raw += field[i];
        }
    }
    // Bytes that do not convert from UTF-8 are taken to be CP932 already and kept. For example, E6
    // 97 A5 becomes 93 FA, while a stored 93 FA stays as it is.
    return lha::utf8ToCp932(raw).value_or(raw);
}

// The path is held in CP932, ready to compare with the list, and the size has 64 bits because the
// corpus has entries past 4 GB.
struct ManifestEntry {
    std::string path;
    std::uint64_t originalSize;
};

// Returns the archive's rows in file order, which the test relies on when it compares them with
// the list line by line. A manifest that cannot be opened gives an empty result.
std::vector<ManifestEntry> manifestEntries(const std::string& archive) {
    std::ifstream in(std::string(LHA_CORPUS_DIR) + "/MANIFEST.tsv");
    std::vector<ManifestEntry> out;
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> cols;
        std::stringstream ss(line);
        for (std::string col; std::getline(ss, col, '\t');) cols.push_back(col);
        // Column 0 is the archive, 2 the path and 5 the original size. Shorter rows are passed
        // over, and the size is parsed only for matching rows, so a heading in that column cannot
        // make stoull throw.
        if (cols.size() > 5 && cols[0] == archive)
            out.push_back({manifestPathToCp932(cols[2]), std::stoull(cols[5])});
    }
    return out;
}

TEST(ListingEndToEnd, CorpusArchivesListEveryEntry) {
    if (!fs::exists(std::string(LHA_CORPUS_DIR) + "/MANIFEST.tsv"))
        GTEST_SKIP() << "corpus not found at " << LHA_CORPUS_DIR;
    const char* archives[] = {
        "commons-compress/test-msdos-l2.lha",  // folders
        "jca02266-lha/lha-test20-sjis.lzh",    // a Japanese name longer than 12 bytes
        "jca02266-lha/lha-test20-utf8.lzh",    // the same name stored in UTF-8
        "jca02266-lha/lha-test52-4G.lzh",      // sizes past 32 bits
    };
    for (const char* archive : archives) {
        SCOPED_TRACE(archive);
        const auto expected = manifestEntries(archive);
        // Without this check, an archive name that matches no row would leave nothing to compare
        // entry by entry.
        ASSERT_FALSE(expected.empty());
        testing::FakeWindow window;
        // The archive is passed as a start-up argument, in CP932 like the other paths, and
        // Form_Load then lists it.
        PosixPlatform platform({*lha::utf8ToCp932(std::string(LHA_CORPUS_DIR) + "/" + archive)});
        Form1 form(window, platform);
        form.Form_Load();
        EXPECT_TRUE(window.messages.empty());
        // The extra line is the totals line, which has no manifest row.
        ASSERT_EQ(window.lines.size(), expected.size() + 1);
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const int index = static_cast<int>(i);
            // Each entry line has the same width in bytes, even where a long or Japanese name has
            // to fit its column.
            EXPECT_EQ(window.lines[i].size(), 63u);
            const CatalogueEntry* entry = form.Entries.at(index);
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(entry->fullPath, expected[i].path);
            EXPECT_EQ(entry->originalSize, expected[i].originalSize);
            EXPECT_EQ(form.EntryName(index), expected[i].path);
        }
        EXPECT_NE(window.clipboard.find("files"), std::string::npos);
    }
}

TEST(ListingEndToEnd, FourGigabyteEntriesShowTheirExactSize) {
    const std::string archive = std::string(LHA_CORPUS_DIR) + "/jca02266-lha/lha-test52-4G.lzh";
    if (!fs::exists(archive)) GTEST_SKIP() << "corpus not found at " << LHA_CORPUS_DIR;
    testing::FakeWindow window;
    PosixPlatform platform({archive});
    Form1 form(window, platform);
    form.Form_Load();
    ASSERT_EQ(window.lines.size(), 3u);
    // The size is 2^32 + 1, so a value cut to 32 bits would show as 1.
    EXPECT_EQ(window.lines[0].substr(0, 26), "4G-1.bin       4294967297 ");
    // The same size column in the totals line holds the sum of both entries, 2 * 4294967297 =
    // 8589934594, so the addition must be done in 64 bits too.
    EXPECT_EQ(window.lines[2].substr(13, 12), "  8589934594");
}

TEST(ListingEndToEnd, AnArchiveOfMoreThanAThousandEntriesListsWhole) {
    std::string pattern = (fs::temp_directory_path() / "mokuren-e2e-XXXXXX").string();
    const fs::path dir = mkdtemp(pattern.data());
    const fs::path previous = fs::current_path();
    fs::current_path(dir);
    // The destructor also runs when an ASSERT leaves the test early. It steps out of the folder
    // before removing it, and since it is declared before the window, platform and form, it runs
    // after they are gone.
    struct Restore {
        fs::path previous, dir;
        ~Restore() {
            fs::current_path(previous);
            std::error_code ec;
            fs::remove_all(dir, ec);
        }
    } restore{previous, dir};

    constexpr int kFiles = 1200;
    fs::create_directories("many files/sub");
    for (int i = 0; i < kFiles; ++i)
        std::ofstream("many files/sub/entry_with_a_long_name_" + std::to_string(i) + ".txt")
            << "line " << i << "\n";
    std::ofstream("many files/日本語の名前.txt") << "テキスト\n";

    testing::FakeWindow window;
    PosixPlatform platform({});
    std::string output;
    // The quotes keep the folder name with its space as one argument. The archive and folder names
    // are relative, which is why the current folder was changed first.
    ASSERT_EQ(platform.UnLha("a big.lzh \"many files/\"", output), 0) << output;

    Form1 form(window, platform);
    form.ArchivePath = "big.lzh";
    form.ListArchive();
    EXPECT_TRUE(window.messages.empty());
    // The listing is longer than 20000, the size passed with extract commands, so a listing cut
    // off there would fail.
    EXPECT_GT(window.clipboard.size(), 20000u);

    std::set<std::string> listed;
    // The bound leaves out the last line, the totals. A set is used because the test does not
    // depend on the order of the entries.
    for (int i = 0; i + 1 < static_cast<int>(window.lines.size()); ++i)
        listed.insert(form.EntryName(i));
    for (int i = 0; i < kFiles; ++i) {
        const std::string name =
            "many files/sub/entry_with_a_long_name_" + std::to_string(i) + ".txt";
        EXPECT_TRUE(listed.count(name)) << name;
    }
    EXPECT_TRUE(listed.count(*lha::utf8ToCp932("many files/日本語の名前.txt")));
    // The two folders, every file, and the totals line.
    EXPECT_EQ(window.lines.size(), kFiles + 4u);
    // The totals line counts folders as well: 1200 numbered files, the Japanese one and two
    // folders make 1203.
    EXPECT_EQ(window.lines.back().substr(0, 12), "1203 files  ");
}

// A level-3 archive of one stored file below `depth` folders "a" (a path of 2 * depth bytes).
std::string deepArchive(std::size_t depth) {
    // Writes the lowest byte first, so the value 4 in two bytes becomes 04 00.
    auto le = [](std::string& out, std::uint64_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    const std::string data = "deep\n";
    std::uint16_t crc = 0;  // CRC-16 (polynomial 0xA001) of the data
    for (char c : data) {
        crc ^= static_cast<std::uint8_t>(c);
        for (int k = 0; k < 8; ++k)
            crc = static_cast<std::uint16_t>((crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1);
    }
    std::string directory;
    // In the directory header the byte 0xFF separates folders, where a path shown in the list has
    // "/".
    for (std::size_t i = 0; i < depth; ++i) directory += "a\xFF";
    const std::string name = "f";
    // Each extended header counts its type byte, its data and the four-byte size of the next
    // header. The name "f" gives 1 + 1 + 4 = 6, and 100000 folders give 200005, which a 16-bit
    // size could not hold.
    const std::uint64_t nameSize = 1 + name.size() + 4, dirSize = 1 + directory.size() + 4;
    std::string out;
    le(out, 4, 2);
    out += "-lh0-";
    // The packed and original sizes are equal because -lh0- stores the data uncompressed.
    le(out, data.size(), 4);
    le(out, data.size(), 4);
    le(out, 0x5F000000, 4);
    out += '\x20';
    out += '\x03';
    le(out, crc, 2);
    out += 'U';
    // The fixed part, including the first next-header size, is 32 bytes. With 100000 folders the
    // whole header is 32 + 6 + 200005 = 200043 bytes.
    le(out, 32 + nameSize + dirSize, 4);
    le(out, nameSize, 4);
    out += '\x01' + name;
    le(out, dirSize, 4);
    out += '\x02' + directory;
    // A next-header size of zero ends the chain of extended headers.
    le(out, 0, 4);
    // The final zero byte marks the end of the archive.
    return out + data + '\0';
}

// A path of 200 KB: the list shows the entry with its whole path, and says nothing is wrong.
TEST(ListingEndToEnd, APathOf200KilobytesListsItsEntry) {
    std::string pattern = (fs::temp_directory_path() / "mokuren-deep-XXXXXX").string();
    const fs::path dir = mkdtemp(pattern.data());
    const std::string archive = (dir / "deep.lzh").string();
    // The temporary stream is closed at the end of this statement, so the archive is complete on
    // disk before the form reads it.
    std::ofstream(archive, std::ios::binary) << deepArchive(100000);

    testing::FakeWindow window;
    PosixPlatform platform({archive});
    Form1 form(window, platform);
    form.Form_Load();
    EXPECT_TRUE(window.messages.empty());
    ASSERT_EQ(window.lines.size(), 2u);
    std::string expected;
    for (int i = 0; i < 100000; ++i) expected += "a/";
    // The full path is 2 * 100000 + 1 = 200001 bytes, far more than a list line shows, so it must
    // come from the stored entry and not from the line's text.
    EXPECT_EQ(form.EntryName(0), expected + "f");
    EXPECT_NE(window.lines[1].find(" 1 files "), std::string::npos) << window.lines[1];
    fs::remove_all(dir);
}

}  // namespace
}  // namespace mokuren
