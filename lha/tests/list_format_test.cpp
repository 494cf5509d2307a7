// The list text's byte positions, read back the way the program cuts them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "command/list_format.h"

namespace lha {
namespace {

// Positions counted from 1, as the program's parser counts them.
std::string field(const std::string& line, std::size_t from, std::size_t to) {
    // Both ends are included: field(line, 3, 14) is substr(2, 12). A start beyond the end of the
    // line makes substr throw, so the line's length has to be checked first.
    return line.substr(from - 1, to - from + 1);
}

// Pins the time zone to UTC, because the expected dates and times are written for UTC, and puts
// the caller's setting back after each test.
class ListFormat : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        // Copied before setenv below, which may invalidate the pointer that getenv returned.
        if (tz) savedTz_ = tz;
        // Kept apart from the text, since a TZ set to an empty string must be restored as such and
        // not removed.
        hadTz_ = tz != nullptr;
        setenv("TZ", "UTC", 1);
        // Makes the C library take up the new TZ; not every time conversion function is required
        // to reread it.
        tzset();
    }
    void TearDown() override {
        if (hadTz_) {
            setenv("TZ", savedTz_.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

  private:
    std::string savedTz_;
    bool hadTz_ = false;
};

// Other fields keep their defaults, so a case that needs a directory or a missing time sets that
// itself.
Entry entry(std::string path, std::uint64_t original, std::uint64_t packed, std::int64_t mtime) {
    Entry e;
    e.path = std::move(path);
    e.originalSize = original;
    e.packedSize = packed;
    e.mtime = mtime;
    return e;
}

TEST_F(ListFormat, EntryLineFields) {
    struct Case {
        const char* what;
        Entry entry;
        std::string name, original, packed, ratio, date, time, tail;
    };
    const std::int64_t t1997 = 870438896;  // 1997-08-01 12:34:56 UTC
    // The path has no final slash, yet the expected tail is "docs/sub/": the formatter adds the
    // slash for directories, while the name field shows a plain "sub".
    Entry dir = entry("docs/sub", 0, 0, t1997);
    dir.isDirectory = true;
    // The time value stays valid, so only hasTime can blank the columns. A time of 0 that counts
    // as stored prints as 70-01-01 in the "folders" case.
    Entry undated = entry("OLD.TXT", 5, 5, t1997);
    undated.hasTime = false;
    // The ratio is packed size over original size: 459 of 1000 gives 45.9%, an original size of 0
    // gives 0.0%, and 5000 of 1 stops at 999.9%. Columns have fixed widths, so a size above 8
    // digits shows as 99999999 and the tail carries the exact number. In the double-byte case 11
    // bytes are used and the next character needs two, so the twelfth byte is a space.
    const std::vector<Case> cases = {
        {"plain", entry("README.TXT", 1000, 459, t1997), "README.TXT  ", "    1000", "     459",
         " 45.9%", "97-08-01", "12:34:56", "1000\t459\tREADME.TXT"},
        {"folders: the name field holds the file name only", entry("a/b/c.txt", 0, 0, 0),
         "c.txt       ", "       0", "       0", "  0.0%", "70-01-01", "00:00:00",
         "0\t0\ta/b/c.txt"},
        {"long name is cut at 12 bytes", entry("abcdefghijklmnop.txt", 10, 10, t1997),
         "abcdefghijkl", "      10", "      10", "100.0%", "97-08-01", "12:34:56",
         "10\t10\tabcdefghijklmnop.txt"},
        {"a double-byte character is not split", entry("abcdefghijk\x93\xFA.txt", 1, 1, t1997),
         "abcdefghijk ", "       1", "       1", "100.0%", "97-08-01", "12:34:56",
         "1\t1\tabcdefghijk\x93\xFA.txt"},
        {"control bytes and backslashes", entry("x\x1B]2;\x07\\y\x7F", 1, 1, t1997),
         "x?]2;?\\y?   ", "       1", "       1", "100.0%", "97-08-01", "12:34:56",
         "1\t1\tx\\x1B]2;\\x07\\x5Cy\\x7F"},
        {"0x5C as a kanji's second byte is escaped in the tail", entry("\x95\x5C.txt", 2, 3, t1997),
         "\x95\x5C.txt      ", "       2", "       3", "150.0%", "97-08-01", "12:34:56",
         "2\t3\t\x95\\x5C.txt"},
        {"sizes beyond 8 digits", entry("big", 123456789012ull, 5000000000ull, t1997),
         "big         ", "99999999", "99999999", "  4.1%", "97-08-01", "12:34:56",
         "123456789012\t5000000000\tbig"},
        {"ratio capped", entry("grown", 1, 5000, t1997), "grown       ", "       1", "    5000",
         "999.9%", "97-08-01", "12:34:56", "1\t5000\tgrown"},
        {"no stored time", undated, "OLD.TXT     ", "       5", "       5", "100.0%", "        ",
         "        ", "5\t5\tOLD.TXT"},
        {"directory", dir, "sub         ", "       0", "       0", "  0.0%", "97-08-01", "12:34:56",
         "0\t0\tdocs/sub/"},
        // Exact names: the name field shows "?" (or the look-alike) for what CP932 cannot
        // hold, the path field keeps the \u{X} escapes that name the entry exactly.
        {"characters outside CP932", entry("d/caf\\u{00E9}\\u{301C}.txt", 1, 1, t1997),
         "caf?\x81\x60.txt  ", "       1", "       1", "100.0%", "97-08-01", "12:34:56",
         "1\t1\td/caf\\u{00E9}\\u{301C}.txt"},
        {"bytes that are not CP932", entry("a\x80\xFF\x81", 1, 1, t1997), "a???        ",
         "       1", "       1", "100.0%", "97-08-01", "12:34:56", "1\t1\ta\\x80\\xFF\\x81"},
    };
    std::size_t position = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Positions start at 1 and follow the order of the cases; the number comes back as the
        // last field of the tail.
        const std::string line = formatEntryLine(c.entry, ++position);
        // Stops before the cuts below could throw: the fixed columns and their closing tab take 60
        // bytes, and the tail must add at least one.
        ASSERT_GE(line.size(), 61u);
        EXPECT_EQ(field(line, 1, 2), "  ");
        // The gaps between columns are checked too, so a value that is too wide or shifted fails
        // even if its own digits are right.
        EXPECT_EQ(field(line, 3, 14), c.name);
        EXPECT_EQ(field(line, 15, 16), "  ");
        EXPECT_EQ(field(line, 17, 24), c.original);
        EXPECT_EQ(field(line, 25, 26), "  ");
        EXPECT_EQ(field(line, 27, 34), c.packed);
        EXPECT_EQ(field(line, 35, 35), " ");
        EXPECT_EQ(field(line, 36, 41), c.ratio);
        EXPECT_EQ(field(line, 42, 42), " ");
        EXPECT_EQ(field(line, 43, 50), c.date);
        EXPECT_EQ(field(line, 51, 51), " ");
        EXPECT_EQ(field(line, 52, 59), c.time);
        EXPECT_EQ(field(line, 60, 60), "\t");
        // Offset 60 counts from 0 and is therefore byte 61, just after the tab. The first case
        // gives "1000\t459\tREADME.TXT\t1\n" here.
        EXPECT_EQ(line.substr(60), c.tail + "\t" + std::to_string(position) + "\n");
    }
}

TEST_F(ListFormat, TotalsAndFrame) {
    // The file count takes the place of the name, padded to the same 12 bytes, so the size and
    // ratio columns line up with the entry lines; 1000 of 2000 gives 50.0%.
    const std::string totals = formatTotalsLine(3, 2000, 1000, 870438896);
    EXPECT_EQ(field(totals, 3, 14), "   3 files  ");
    EXPECT_EQ(field(totals, 17, 24), "    2000");
    EXPECT_EQ(field(totals, 27, 34), "    1000");
    EXPECT_EQ(field(totals, 36, 41), " 50.0%");
    // Starts at the tab itself, byte 60. The path field is empty and no position follows, which
    // sets this tail apart from an entry's.
    EXPECT_EQ(totals.substr(59), "\t2000\t1000\t\n");
    // With no hyphen in the header, the first '-' after it belongs to the separator.
    EXPECT_EQ(formatListHeader().find('-'), std::string::npos);
    EXPECT_EQ(formatSeparator().front(), '-');
    // An empty list must give a ratio of 0.0% and not divide by its zero original size.
    const std::string empty = formatTotalsLine(0, 0, 0, 0);
    EXPECT_EQ(field(empty, 3, 14), "   0 files  ");
    EXPECT_EQ(field(empty, 36, 41), "  0.0%");
}

}  // namespace
}  // namespace lha
