// Extended headers: each is type, body, size of the next one. Every size is checked against
// the bytes the caller allows before the body is read; unknown types are skipped.
#include "header/extended_headers.h"

#include "header/byte_reader.h"
#include "header/dos_time.h"
#include "header/header_reader.h"

namespace lha {
namespace {

// Walks a chain of variable-length records and gathers the known ones into one ExtendedFields. The
// caller supplies the first size, each record ends with the size of the next, and zero ends the
// walk. Names are copied as raw bytes, undecoded. A repeated type overwrites the earlier value,
// and a numeric body that is too short is ignored while the walk goes on.
std::string bytesToString(std::span<const std::uint8_t> body) {
    return std::string(reinterpret_cast<const char*>(body.data()), body.size());
}

}  // namespace

Result<ExtendedFields> readExtendedHeaders(std::span<const std::uint8_t> header, std::size_t start,
                                           std::uint64_t firstSize, unsigned sizeWidth) {
    ExtendedFields fields;
    std::uint64_t at = start;
    std::uint64_t size = firstSize;
    std::size_t count = 0;
    while (size != 0) {
        // A size counts the type byte and the trailing size field, so the least is 3 or 5;
        // anything smaller would make the body length below wrap around.
        if (size < 1u + sizeWidth) return Error::BadHeader;
        if (++count > kMaxExtendedHeaders) return Error::TooManyExtendedHeaders;
        if (at + size > header.size()) {
            // A span already at the header limit means the chain is too large; a shorter one means
            // the bytes ran out.
            return header.size() >= kMaxHeaderBytes ? Error::HeaderTooLarge : Error::Truncated;
        }
        const auto here = static_cast<std::size_t>(at);
        const std::uint8_t type = header[here];
        const auto body = header.subspan(here + 1, static_cast<std::size_t>(size) - 1 - sizeWidth);
        switch (type) {
            case 0x00:
                if (body.size() >= 2) {
                    fields.headerCrc = readU16(body, 0);
                    // Points past the type byte, so that the CRC check can replace these two bytes
                    // with zeros.
                    fields.headerCrcOffset = here + 1;
                }
                break;
            case 0x01:
                fields.name = bytesToString(body);
                break;
            case 0x02:
                fields.directory = bytesToString(body);
                break;
            case 0x40:
                if (body.size() >= 2) fields.dosAttribute = readU16(body, 0);
                break;
            case 0x41:
                // The time is taken from the second eight bytes; the first eight are not used.
                if (body.size() >= 16) fields.filetimeWrite = filetimeToUnix(readU64(body, 8));
                break;
            case 0x42:
                if (body.size() >= 16) {
                    fields.packedSize = readU64(body, 0);
                    fields.originalSize = readU64(body, 8);
                }
                break;
            case 0x44:
                fields.utf16Name = bytesToString(body);
                break;
            case 0x45:
                fields.utf16Directory = bytesToString(body);
                break;
            case 0x46:
                if (body.size() >= 4) fields.codePage = readU32(body, 0);
                break;
            case 0x50:
                if (body.size() >= 2) fields.unixMode = readU16(body, 0);
                break;
            case 0x51:
                if (body.size() >= 4) {
                    fields.gid = readU16(body, 0);
                    fields.uid = readU16(body, 2);
                }
                break;
            case 0x54:
                if (body.size() >= 4) fields.unixTime = readU32(body, 0);
                break;
            default:
                break;  // comments, tool-specific blocks
        }
        fields.totalSize += size;
        // With width 2, a record of size 5 at 26 has its body at 27 and 28, the next size at 29,
        // and its successor at 31.
        const std::size_t next = here + static_cast<std::size_t>(size) - sizeWidth;
        size = sizeWidth == 2 ? readU16(header, next) : readU32(header, next);
        at = next + sizeWidth;
    }
    // For an empty chain this is still start.
    fields.chainEnd = at;
    return fields;
}

}  // namespace lha
