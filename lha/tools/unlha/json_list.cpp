// unlha l --json: one JSON object per entry, from the entry records of lha/unlha_archive.h, so
// that a program reads every field whole instead of cutting columns (lha/README.md has the
// fields).
#include "json_list.h"

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>

#include "lha/unlha.h"
#include "lha/unlha_archive.h"

namespace {

void appendEscape(std::string& out, char32_t c) {
    char hex[16];
    if (c >= 0x10000) {
        const char32_t v = c - 0x10000;
        std::snprintf(hex, sizeof hex, "\\u%04X\\u%04X", static_cast<unsigned>(0xD800 + (v >> 10)),
                      static_cast<unsigned>(0xDC00 + (v & 0x3FF)));
    } else {
        std::snprintf(hex, sizeof hex, "\\u%04X", static_cast<unsigned>(c));
    }
    out += hex;
}

// Characters a terminal acts on: escaped even where JSON would allow them raw.
bool actsOnTerminal(char32_t c) {
    return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F) || c == 0x2028 || c == 0x2029 ||
           (c >= 0x200E && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

// A JSON string of UTF-8 text; `ascii` writes every other character as \uXXXX. A byte that is
// not part of valid UTF-8 becomes U+FFFD (the records' names are valid UTF-8 by contract; the
// method's bytes need not be text).
void appendString(std::string& out, std::string_view text, bool ascii) {
    out += '"';
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<std::uint8_t>(text[i]);
        std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t c = lead;
        bool valid = lead < 0x80 || (lead >= 0xC2 && lead < 0xF5 && i + length <= text.size());
        if (lead >= 0x80 && valid) {
            c = lead & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
            for (std::size_t k = 1; valid && k < length; ++k) {
                const auto next = static_cast<std::uint8_t>(text[i + k]);
                valid = (next & 0xC0) == 0x80;
                c = (c << 6) | (next & 0x3F);
            }
            // Overlong forms, surrogates and values past U+10FFFF are not UTF-8 either.
            valid = valid && !(length == 3 && c < 0x800) && !(length == 4 && c < 0x10000) &&
                    !(c >= 0xD800 && c <= 0xDFFF) && c <= 0x10FFFF;
        }
        if (!valid) {
            length = 1;
            c = 0xFFFD;
        }
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (actsOnTerminal(c) || (ascii && c >= 0x80) || !valid) {
            appendEscape(out, c);
        } else {
            out.append(text.substr(i, length));
        }
        i += length;
    }
    out += '"';
}

// Bytes that need not be text (the method's id, the OS id), each as the Latin-1 character of
// its value.
void appendBytes(std::string& out, std::string_view bytes) {
    out += '"';
    for (const char b : bytes) {
        const auto c = static_cast<std::uint8_t>(b);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += b;
        } else if (c < 0x20 || c >= 0x7F) {
            appendEscape(out, c);
        } else {
            out += b;
        }
    }
    out += '"';
}

void appendNumber(std::string& out, std::uint64_t n) {
    out += std::to_string(n);
}

void appendHex(std::string& out, std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    out += '"';
    for (const char b : bytes) {
        out += kDigits[static_cast<std::uint8_t>(b) >> 4];
        out += kDigits[static_cast<std::uint8_t>(b) & 0x0F];
    }
    out += '"';
}

// ISO 8601: a UTC time with "Z"; a DOS stamp as the local date and time it was written in,
// without a zone, since it never said which.
void appendTime(std::string& out, const unlha_entry& entry) {
    if (entry.time_kind == UNLHA_TIME_NONE) {
        out += "null";
        return;
    }
    const auto t = static_cast<std::time_t>(entry.mtime);
    std::tm tm{};
    const bool utc = entry.time_kind == UNLHA_TIME_UTC;
    if ((utc ? ::gmtime_r(&t, &tm) : ::localtime_r(&t, &tm)) == nullptr) {
        out += "null";
        return;
    }
    char text[48];
    std::snprintf(text, sizeof text, "\"%04d-%02d-%02dT%02d:%02d:%02d%s\"", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, utc ? "Z" : "");
    out += text;
}

const char* kindName(int kind) {
    switch (kind) {
        case UNLHA_KIND_FOLDER:
            return "folder";
        case UNLHA_KIND_SYMLINK:
            return "symlink";
        default:
            return "file";
    }
}

const char* sourceName(int source) {
    switch (source) {
        case UNLHA_NAME_BASE_HEADER:
            return "base";
        case UNLHA_NAME_UTF16:
            return "utf-16";
        default:
            return "extended";
    }
}

std::string encodingName(const unlha_entry& entry) {
    switch (entry.name_encoding) {
        case UNLHA_ENCODING_UTF8:
            return "utf-8";
        case UNLHA_ENCODING_EUC_JP:
            return "euc-jp";
        case UNLHA_ENCODING_CODE_PAGE:
            return "cp" + std::to_string(entry.code_page);
        default:
            return "cp932";
    }
}

}  // namespace

std::string jsonEntryLine(const unlha_entry& entry, bool ascii) {
    std::string line = "{\"position\":";
    appendNumber(line, entry.index + 1);
    line += ",\"name\":";
    const std::string_view name(entry.name, entry.name_length);
    appendString(line, name, ascii);
    const std::string_view stored(entry.stored_name, entry.stored_name_length);
    if (stored != name) {
        line += ",\"stored\":";
        appendHex(line, stored);
    }
    line += ",\"name_source\":\"";
    line += sourceName(entry.name_source);
    line += "\",\"encoding\":\"";
    line += encodingName(entry);
    line += "\",\"kind\":\"";
    line += kindName(entry.kind);
    line += '"';
    if (entry.kind == UNLHA_KIND_SYMLINK) {
        line += ",\"target\":";
        appendString(line, std::string_view(entry.link_target, entry.link_target_length), ascii);
    }
    line += ",\"size\":";
    appendNumber(line, entry.original_size);
    line += ",\"packed\":";
    appendNumber(line, entry.packed_size);
    line += ",\"method\":";
    appendBytes(line, entry.method);
    line += ",\"crc\":";
    if (entry.has_crc) {
        char crc[8];
        std::snprintf(crc, sizeof crc, "\"%04x\"", static_cast<unsigned>(entry.crc));
        line += crc;
    } else {
        line += "null";
    }
    line += ",\"time\":";
    appendTime(line, entry);
    line += ",\"time_kind\":\"";
    line += entry.time_kind == UNLHA_TIME_UTC         ? "utc"
            : entry.time_kind == UNLHA_TIME_DOS_LOCAL ? "dos-local"
                                                      : "none";
    line += "\",\"level\":";
    appendNumber(line, static_cast<std::uint64_t>(entry.header_level));
    line += ",\"os\":";
    if (entry.os_id == 0) {
        line += "null";
    } else {
        const char id = static_cast<char>(entry.os_id);
        appendBytes(line, std::string_view(&id, 1));
    }
    if (entry.has_mode) {
        char mode[16];
        std::snprintf(mode, sizeof mode, "\"%04o\"", static_cast<unsigned>(entry.mode & 07777));
        line += ",\"mode\":";
        line += mode;
    }
    line += ",\"offset\":";
    appendNumber(line, entry.header_offset);
    if (entry.flags & UNLHA_ENTRY_UNSAFE_NAME) line += ",\"unsafe_name\":true";
    if (entry.flags & UNLHA_ENTRY_TRUNCATED) line += ",\"truncated\":true";
    if (entry.flags & UNLHA_ENTRY_UNSUPPORTED_METHOD) line += ",\"unsupported_method\":true";
    if (entry.flags & UNLHA_ENTRY_NAME_INEXACT) line += ",\"name_inexact\":true";
    line += "}\n";
    return line;
}

int listJson(const char* path, bool ascii, bool (*write)(std::string_view text)) {
    unlha_archive* archive = unlha_new();
    if (!archive) return UNLHA_LIMIT_EXCEEDED;
    // Each line is made as the walk reads its entry and goes out in pieces of 64 KiB: memory
    // does not grow with the number of entries.
    struct Listing {
        bool ascii;
        bool (*write)(std::string_view);
        std::string text;
        bool failed = false;
        bool flush() {
            failed = failed || !write(text);
            text.clear();
            return !failed;
        }
    } listing{ascii, write, {}};
    int code = unlha_walk_path(
        archive, path,
        [](const unlha_entry* entry, void* user) {
            auto& l = *static_cast<Listing*>(user);
            l.text += jsonEntryLine(*entry, l.ascii);
            return l.text.size() < (64u << 10) || l.flush() ? 1 : 0;
        },
        &listing);
    if (listing.failed || (!listing.text.empty() && !listing.flush())) {
        code = UNLHA_CANNOT_WRITE;
    } else if (code != UNLHA_OK || (code = unlha_walk_result(archive)) != UNLHA_OK) {
        // A walk stopped by damage still lists what came before it, then says why.
        std::fprintf(stderr, "unlha: %s\n", unlha_error_message(archive));
    }
    unlha_free(archive);
    return code;
}
