// The listing parser: byte-exact list lines from the library's fixed columns, the tail with
// full paths and exact sizes, and texts that end early or hold a "-" where none is expected.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/form1.h"
#include "catalogue/listing_parser.h"
#include "support/fake_platform.h"
#include "support/fake_window.h"

namespace mokuren {
namespace {

// A library line with its fields at their columns: name 3-14, sizes 17-24 and 27-34, ratio
// 36-41, date 43-50, time 52-59, then the tail as given.
std::string libraryLine(std::string name, std::string original, std::string compressed,
                        std::string ratio = " 45.9%", std::string date = "97-08-01",
                        std::string time = "12:34:56", std::string tail = "") {
    // Fills up but never cuts: a longer value would push every later column to the right, so
    // callers keep names within 12 bytes and sizes within 8.
    auto pad = [](std::string s, std::size_t n, bool right) {
        if (s.size() < n)
            s = right ? std::string(n - s.size(), ' ') + s : s + std::string(n - s.size(), ' ');
        return s;
    };
    // The ratio, date and time are not padded, so they must come in at their full widths of 6, 8
    // and 8. The tail follows the time directly and has to bring its own leading tab.
    return "  " + pad(name, 12, false) + "  " + pad(original, 8, true) + "  " +
           pad(compressed, 8, true) + " " + ratio + " " + date + " " + time + tail + "\n";
}

// Holds no dash on purpose, as a dash would make this line count as the separator.
const std::string kHeader = "Listing of archive: DATA.LZH\n";
const std::string kSeparator = "------------ -------- -------- ------ -------- --------\n";

std::vector<std::string> texts(const std::vector<ListingLine>& lines) {
    std::vector<std::string> out;
    for (const auto& line : lines) out.push_back(line.text);
    return out;
}

TEST(ListingParser, FormsTheFixedColumnLine) {
    const std::string text = kHeader + kSeparator + libraryLine("README.TXT", "1000", "567") +
                             kSeparator + libraryLine("   1 files", "1000", "567");
    const auto lines = parseListingText(text);
    ASSERT_EQ(lines.size(), 2u);
    // The first ten spaces are two that fill the name to 12, one between columns and seven before
    // "1,000" in its field of 12. The second ten are one between columns and nine before "567".
    const std::string expected = "README.TXT" + std::string(10, ' ') + "1,000" +
                                 std::string(10, ' ') + "567" + "  45.9% 97-08-01 12:34:56";
    EXPECT_EQ(lines[0].text, expected);
    EXPECT_EQ(lines[0].text.size(), 63u);
    // The line has no tail, so there is nothing to take a full path from.
    EXPECT_FALSE(lines[0].entry.has_value());
    EXPECT_EQ(lines[1].text.substr(0, 12), "   1 files  ");
}

TEST(ListingParser, SizeFields) {
    struct Case {
        std::string field;
        std::string formatted;
    };
    // Reading skips leading spaces and stops at the first byte that is not a digit, so "12x4"
    // gives 12. A field with no digits before that point gives 0.
    const Case cases[] = {
        {"       0", std::string(11, ' ') + "0"},
        {"99999999", "  99,999,999"},
        {"        ", std::string(11, ' ') + "0"},
        {"  abc   ", std::string(11, ' ') + "0"},
        {" 1000000", "   1,000,000"},
        {"    12x4", std::string(10, ' ') + "12"},
        {"     999", std::string(9, ' ') + "999"},
        {"    1234", std::string(7, ' ') + "1,234"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        const std::string line = "  " + std::string("A.TXT       ") + "  " + c.field + "  " +
                                 c.field + "  50.0% 97-08-01 12:34:56\n";
        // The same line serves as entry and as totals; only the entry is checked.
        const auto lines = parseListingText(kSeparator + line + kSeparator + line);
        ASSERT_EQ(lines.size(), 2u);
        // Offsets 13 and 26 are where the two size columns start: 12 bytes of name and a space,
        // then 12 bytes of size and a space.
        EXPECT_EQ(lines[0].text.substr(13, 12), c.formatted);
        EXPECT_EQ(lines[0].text.substr(26, 12), c.formatted);
    }
    // Separators are used only where the result fits 12 bytes: 99,999,999 takes 10 and keeps them,
    // while 99,999,999,999 takes 14 and falls back to bare digits.
    EXPECT_EQ(formatSize(0), std::string(11, ' ') + "0");
    EXPECT_EQ(formatSize(123456789012ULL), "123456789012");  // too long with separators
    EXPECT_EQ(formatSize(99999999999ULL), " 99999999999");   // 14 bytes with them
}

TEST(ListingParser, StructureOfTheText) {
    const std::string a = libraryLine("A.TXT", "1", "1");
    const std::string b = libraryLine("B.TXT", "2", "2");
    const std::string totals = libraryLine("   2 files", "3", "3");
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> names;  // name columns of the lines, totals last
    };
    // Entries start after the first line that holds a dash and run to the next separator or empty
    // line; the line after that is the totals, and anything later is ignored. The last case writes
    // its dates with slashes, because the dashes of a normal date would already mark a separator
    // line.
    const Case cases[] = {
        {"entries between separators",
         kHeader + kSeparator + a + b + kSeparator + totals,
         {"A.TXT       ", "B.TXT       ", "   2 files  "}},
        {"no entries", kHeader + kSeparator + kSeparator + totals, {"   2 files  "}},
        {"an empty line ends the entries",
         kHeader + kSeparator + a + "\n" + totals + b,
         {"A.TXT       ", "   2 files  "}},
        {"a dash in a header line makes it the separator line",
         "Archive: C:\\ARC\\NEW-1.LZH\n" + a + b + kSeparator + totals,
         {"A.TXT       ", "B.TXT       ", "   2 files  "}},
        {"no dash: the first line counts as the separator",
         "first line\n" + libraryLine("A.TXT", "1", "1", " 45.9%", "97/08/01") + "\n" +
             libraryLine("TOTAL", "1", "1", " 45.9%", "97/08/01"),
         {"A.TXT       ", "TOTAL       "}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto lines = parseListingText(c.text);
        // Asserted before the loop, which indexes both lists by the same number.
        ASSERT_EQ(lines.size(), c.names.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].text.size(), 63u);
            EXPECT_EQ(lines[i].text.substr(0, 12), c.names[i]);
        }
    }
}

TEST(ListingParser, FieldsPastTheEndOfTheTextReadAsSpaces) {
    const std::string blank(12, ' ');
    // The totals line when there is nothing to read: sizes become 0, the other columns stay blank,
    // and the width is still 63.
    const std::string emptyTotals = blank + " " + std::string(11, ' ') + "0 " +
                                    std::string(11, ' ') + "0 " + std::string(6, ' ') + " " +
                                    std::string(8, ' ') + " " + std::string(8, ' ');
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> lines;
    };
    // A totals line comes out even where the text has none, and an entry cut short keeps the bytes
    // it has.
    const Case cases[] = {
        {"empty text", "", {emptyTotals}},
        {"only a separator", kSeparator, {emptyTotals}},
        {"ends inside an entry line",
         kSeparator + "  SHORT.TXT",
         {"SHORT.TXT   " + emptyTotals.substr(12), emptyTotals}},
        {"ends after the entries",
         kSeparator + libraryLine("A.TXT", "5", "5"),
         {"A.TXT       " + std::string(12, ' ') + "5" + std::string(12, ' ') +
              "5  45.9% 97-08-01 12:34:56",
          emptyTotals}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(texts(parseListingText(c.text)), c.lines);
    }
}

TEST(ListingParser, ShortLinesTakeTheBytesThatFollowThem) {
    // A field that reaches past its line's end reads on into the next line, as the columns are
    // fixed positions in the text.
    const std::string text = kSeparator + "  AB\n  CD\n" + kSeparator + "  TOTAL";
    const auto lines = parseListingText(text);
    // Reading past a line's end does not use up the next line: "CD" still gets a line of its own.
    ASSERT_EQ(lines.size(), 3u);
    // The 12 name bytes are the eight of "AB", a newline, two spaces, "CD" and a newline, then
    // four dashes of the separator.
    EXPECT_EQ(lines[0].text.substr(0, 12), std::string("AB\n  CD\n---", 11) + "-");
}

TEST(ListingParser, TailGivesFullPathAndExactSizes) {
    // The columns hold at most 99999999, so only the tail can carry the real sizes. Its parts are
    // original size, compressed size and path, each after a tab.
    const std::string longName =
        libraryLine("longfilename", "99999999", "99999999", " 50.0%", "97-08-01", "12:34:56",
                    "\t123456789012\t61728394506\tdoc/longfilename.txt");
    // The column shows "?" where the name has a newline; the tail carries that byte as an escape,
    // so the full path gets it back.
    const std::string escaped = libraryLine("a\\b?c", "3", "3", "100.0%", "97-08-01", "12:34:56",
                                            "\t3\t3\tsub\\x5Cdir/a\\x5Cb\\x0Ac");
    // In CP932 the byte 0x5C, a backslash by itself, can also be the second half of a character.
    // It arrives escaped after 0x95 and must be joined to it again. The carriage return at the end
    // is not part of the path.
    const std::string japanese =
        libraryLine("\x93\xFA\x96\x7B.TXT", "1000", "10", "  1.0%", "97-08-01", "12:34:56",
                    "\t1000\t10\t\x95\\x5C/\x93\xFA\x96\x7B.TXT\r");
    // The tail's path is empty, so its sizes are used but no entry is made. They are the sums of
    // the three entries: 123456789012 + 3 + 1000 = 123456790015.
    const std::string totals = libraryLine("   3 files", "99999999", "99999999", " 50.0%",
                                           "97-08-01", "12:34:56", "\t123456790015\t61728394519\t");
    const auto lines =
        parseListingText(kSeparator + longName + escaped + japanese + kSeparator + totals);
    ASSERT_EQ(lines.size(), 4u);

    ASSERT_TRUE(lines[0].entry.has_value());
    EXPECT_EQ(lines[0].entry->fullPath, "doc/longfilename.txt");
    EXPECT_EQ(lines[0].entry->originalSize, 123456789012u);
    EXPECT_EQ(lines[0].entry->compressedSize, 61728394506u);
    EXPECT_EQ(lines[0].text, "longfilename 123456789012  61728394506  50.0% 97-08-01 12:34:56");

    ASSERT_TRUE(lines[1].entry.has_value());
    EXPECT_EQ(lines[1].entry->fullPath, "sub\\dir/a\\b\nc");

    ASSERT_TRUE(lines[2].entry.has_value());
    EXPECT_EQ(lines[2].entry->fullPath, "\x95\x5C/\x93\xFA\x96\x7B.TXT");
    // A size from the tail gets separators by the same rule as one from the columns.
    EXPECT_EQ(lines[2].text.substr(13, 12), "       1,000");

    EXPECT_FALSE(lines[3].entry.has_value());  // the totals line names no entry
    // 25 bytes cover both size columns and the space between them; the second size has 11 digits,
    // hence the two spaces.
    EXPECT_EQ(lines[3].text.substr(13, 25), "123456790015  61728394519");
    for (const auto& line : lines) EXPECT_EQ(line.text.size(), 63u);
}

TEST(ListingParser, MalformedTailsAreIgnored) {
    // In order: a tail that ends after one size, a size that is not a number, an escape cut short,
    // an unknown escape, and a space before the first tab.
    const char* tails[] = {"\t12\t", "\tx\t1\tA", "\t1\t1\tbad\\x4", "\t1\t1\tbad\\y41",
                           " \t1\t1\tA"};
    for (const char* tail : tails) {
        SCOPED_TRACE(tail);
        const auto lines = parseListingText(
            kSeparator + libraryLine("A", "7", "7", " 45.9%", "97-08-01", "12:34:56", tail) +
            kSeparator);
        // Nothing follows the second separator, so the second line is the blank totals line.
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_FALSE(lines[0].entry.has_value());
        // A bad tail is dropped whole: the sizes of 1 in the escape cases are well formed, yet the
        // 7 from the columns stands.
        EXPECT_EQ(lines[0].text.substr(13, 12), std::string(11, ' ') + "7");
    }
}

TEST(ListingParser, AnyTextGivesWholeLinesEndingInTheTotalsLine) {
    // Texts cut from a real listing at every length, and bytes from a fixed-seed generator:
    // whatever the text, every line is 63 bytes and nothing is read outside it.
    const std::string real =
        kHeader + kSeparator +
        libraryLine("A.TXT", "12", "10", " 83.3%", "97-08-01", "12:34:56", "\t12\t10\tdir/A.TXT") +
        kSeparator + libraryLine("   1 files", "12", "10");
    std::vector<std::string> samples;
    // Runs from the empty text up to and including the whole one, so every column, tail field and
    // separator is cut at each of its bytes.
    for (std::size_t n = 0; n <= real.size(); ++n) samples.push_back(real.substr(0, n));
    // Unsigned 32-bit arithmetic wraps by definition, so the same samples come up on every run and
    // a failure can be repeated.
    std::uint32_t state = 12345;
    for (int i = 0; i < 2000; ++i) {
        std::string text;
        // Lengths run from 0 to 299.
        const std::size_t length = (state = state * 1664525u + 1013904223u) % 300;
        for (std::size_t k = 0; k < length; ++k) {
            state = state * 1664525u + 1013904223u;
            // The bytes the parser reacts to, so that random texts often form separators, line
            // ends, tails and pieces of escapes.
            const char alphabet[] = "-\n\t\\x5C0123456789 A";
            // About one byte in four takes any value, zero included; the rest come from the
            // alphabet, whose closing zero is left out by the minus one.
            text += (state >> 24) % 4 == 0 ? static_cast<char>(state >> 16)
                                           : alphabet[(state >> 16) % (sizeof alphabet - 1)];
        }
        samples.push_back(std::move(text));
    }
    for (const auto& text : samples) {
        const auto lines = parseListingText(text);
        ASSERT_FALSE(lines.empty());
        for (const auto& line : lines) ASSERT_EQ(line.text.size(), 63u);
        // The last line is the totals line and names no entry, whatever its bytes look like.
        ASSERT_FALSE(lines.back().entry.has_value());
    }
}

TEST(ListingParser, ParseListingReadsTheOutputBufferAndKeepsEntriesBesideTheLines) {
    testing::FakeWindow window;
    testing::FakePlatform platform;
    Form1 form(window, platform);
    const std::string text =
        kSeparator +
        libraryLine("b.txt", "1", "1", "100.0%", "97-08-01", "12:34:56", "\t1\t1\tdir/b.txt") +
        kSeparator + libraryLine("   1 files", "1", "1");
    form.OutputBuffer.assign("");
    // Copies the closing zero as well, so that the text has an end inside the buffer.
    std::memcpy(form.OutputBuffer.data(), text.c_str(), text.size() + 1);
    form.ParseListing();
    ASSERT_EQ(window.lines.size(), 2u);
    // The totals line has a slot too, though without an entry, which keeps list index and entry
    // index the same.
    EXPECT_EQ(form.Entries.size(), 2u);
    EXPECT_EQ(form.EntryName(0), "dir/b.txt");
    // With no entry to ask, the name comes from the line's name column, stripped of its padding: "
    // 1 files" gives "1 files".
    EXPECT_EQ(form.EntryName(1), "1 files");
}

}  // namespace
}  // namespace mokuren
