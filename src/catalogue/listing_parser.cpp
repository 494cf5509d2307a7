// The listing parser. Positions follow the library's fixed columns, counted from 1 as in its
// layout: a line that starts at text index `start` has its column k at index start + k - 1.
#include "catalogue/listing_parser.h"

#include "app/form1.h"

namespace mokuren {
namespace {

constexpr std::size_t kColumnWidth = 12;
constexpr std::size_t kTailColumn = 60;  // a TAB here starts the exact sizes and the full path

// The bytes at line columns [first, first + length) of the line at `start`; fixed positions may
// run into the next line, and whatever lies past the end of the text reads as spaces.
std::string field(std::string_view text, std::size_t start, std::size_t first, std::size_t length) {
    std::string out(length, ' ');
    const std::size_t from = start + first - 1;
    for (std::size_t i = 0; i < length && from + i < text.size(); ++i) out[i] = text[from + i];
    return out;
}

// Leading spaces skipped, digits up to the first non-digit; no digits reads as 0.
std::uint64_t readNumber(std::string_view digits) {
    std::size_t i = 0;
    while (i < digits.size() && digits[i] == ' ') ++i;
    std::uint64_t value = 0;
    for (; i < digits.size() && digits[i] >= '0' && digits[i] <= '9'; ++i)
        value = value * 10 + static_cast<std::uint64_t>(digits[i] - '0');
    return value;
}

// Exact decimal of a tail field: all digits, nothing else.
std::optional<std::uint64_t> readExact(std::string_view digits) {
    if (digits.empty() || digits.size() > 20) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto d = static_cast<std::uint64_t>(c - '0');
        if (value > (UINT64_MAX - d) / 10) return std::nullopt;
        value = value * 10 + d;
    }
    return value;
}

struct Tail {
    std::uint64_t originalSize;
    std::uint64_t compressedSize;
    std::string path;
    std::uint64_t position;  // 0 when the tail does not carry it
};

// The tail of the line [start, end): TAB at column 60, then size TAB size TAB path, and TAB
// position where the library gives it.
std::optional<Tail> readTail(std::string_view text, std::size_t start, std::size_t end) {
    const std::size_t tab = start + kTailColumn - 1;
    if (tab >= end || text[tab] != '\t') return std::nullopt;
    std::string_view rest = text.substr(tab + 1, end - tab - 1);
    if (!rest.empty() && rest.back() == '\r') rest.remove_suffix(1);
    std::vector<std::string_view> fields;
    for (std::size_t from = 0;;) {
        const std::size_t next = rest.find('\t', from);
        fields.push_back(rest.substr(from, next == std::string_view::npos ? next : next - from));
        if (next == std::string_view::npos) break;
        from = next + 1;
    }
    if (fields.size() != 3 && fields.size() != 4) return std::nullopt;
    auto original = readExact(fields[0]);
    auto compressed = readExact(fields[1]);
    auto path = decodeEscapedPath(fields[2]);
    // The totals line leaves the position empty.
    auto position = fields.size() == 4 && !fields[3].empty() ? readExact(fields[3])
                                                             : std::optional<std::uint64_t>(0);
    if (!original || !compressed || !path || !position) return std::nullopt;
    return Tail{*original, *compressed, std::move(*path), *position};
}

// The start of the line after the one that holds index `pos`: one past the first LF at or after
// `pos`, or the text's length when there is none. (In the layout's 1-based terms this is the
// position of the next line end after pos.)
std::size_t nextLineEnd(std::string_view text, std::size_t pos) {
    const std::size_t lf = text.find('\n', pos);
    return lf == std::string_view::npos ? text.size() : lf + 1;
}

ListingLine formLine(std::string_view text, std::size_t start) {
    const std::size_t lineEnd = std::min(text.find('\n', start), text.size());
    const std::optional<Tail> tail =
        start < text.size() ? readTail(text, start, lineEnd) : std::nullopt;

    const std::uint64_t original =
        tail ? tail->originalSize : readNumber(field(text, start, 17, 8));
    const std::uint64_t compressed =
        tail ? tail->compressedSize : readNumber(field(text, start, 27, 8));

    ListingLine line;
    line.text.reserve(63);
    line.text += field(text, start, 3, 12);
    line.text += ' ';
    line.text += formatSize(original);
    line.text += ' ';
    line.text += formatSize(compressed);
    line.text += ' ';
    line.text += field(text, start, 36, 6);
    line.text += ' ';
    line.text += field(text, start, 43, 8);
    line.text += ' ';
    line.text += field(text, start, 52, 8);
    if (tail && !tail->path.empty())
        line.entry =
            CatalogueEntry{tail->path, tail->originalSize, tail->compressedSize, tail->position};
    return line;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

std::string formatSize(std::uint64_t value) {
    std::string digits = std::to_string(value);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
        grouped += digits[i];
    }
    if (grouped.size() > kColumnWidth) grouped = digits;
    if (grouped.size() > kColumnWidth) grouped = std::string(kColumnWidth, '9');
    return std::string(kColumnWidth - grouped.size(), ' ') + grouped;
}

std::optional<std::string> decodeEscapedPath(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\') {
            out += field[i];
            continue;
        }
        // \u{X}: a character CP932 cannot hold; commands take it as it stands.
        if (i + 1 < field.size() && field[i + 1] == 'u') {
            const std::size_t close = field.find('}', i);
            const std::size_t digits = close == std::string_view::npos ? 0 : close - i - 3;
            if (close == std::string_view::npos || field.substr(i + 2, 1) != "{" || digits < 1 ||
                digits > 6)
                return std::nullopt;
            for (std::size_t k = i + 3; k < close; ++k)
                if (hexDigit(field[k]) < 0) return std::nullopt;
            out += field.substr(i, close - i + 1);
            i = close;
            continue;
        }
        if (i + 3 >= field.size() || field[i + 1] != 'x') return std::nullopt;
        const int hi = hexDigit(field[i + 2]);
        const int lo = hexDigit(field[i + 3]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 3;
    }
    return out;
}

std::vector<ListingLine> parseListingText(std::string_view text) {
    std::vector<ListingLine> lines;
    // `pos` is the index where the next line starts (one past the line end before it).
    const std::size_t dash = text.find('-');
    std::size_t pos = nextLineEnd(text, dash == std::string_view::npos ? 0 : dash);
    while (pos < text.size() && text[pos] != '-' && text[pos] != '\n') {
        ListingLine line = formLine(text, pos);
        pos = nextLineEnd(text, pos);
        lines.push_back(std::move(line));
    }
    pos = nextLineEnd(text, pos);
    ListingLine totals = formLine(text, pos);
    totals.entry.reset();
    lines.push_back(std::move(totals));
    return lines;
}

void Form1::ParseListing() {
    ParseListing(OutputBuffer.text());
}

void Form1::ParseListing(std::string_view text) {
    std::vector<ListingLine> parsed = parseListingText(text);
    std::vector<std::string> texts;
    texts.reserve(parsed.size());
    for (auto& line : parsed) {
        texts.push_back(std::move(line.text));
        Entries.append(std::move(line.entry));
    }
    window_.listAppendLines(std::move(texts));
}

}  // namespace mokuren
