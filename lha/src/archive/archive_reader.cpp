// The archive walk: stub scan, then header after header until the end marker or end of file.
#include "archive/archive_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "header/header_reader.h"

namespace lha {
namespace {

constexpr std::size_t kPiece = 256u << 10;      // packed data is read this much at a time
constexpr std::size_t kReadAhead = 128u << 10;  // headers: one read serves many small ones
constexpr std::size_t kFirstTry = 64u << 10;    // every header of level 0-2 fits in this

// Reads up to `length` bytes at `offset`; fewer only at the end of the file (or on an error).
std::size_t preadFully(int fd, std::uint8_t* out, std::size_t length, std::uint64_t offset) {
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n = ::pread(fd, out + done, length - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

class FileRange final : public ByteInput {
  public:
    FileRange(int fd, std::uint64_t offset, std::uint64_t length)
        : fd_(fd), offset_(offset), left_(length), length_(length) {}
    std::span<const std::uint8_t> next() override {
        if (left_ == 0 || failed_) return {};
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(left_, kPiece));
        buffer_.resize(want);
        const std::size_t got = preadFully(fd_, buffer_.data(), want, offset_);
        if (got < want) failed_ = true;  // the file ended early: it was shortened meanwhile
        offset_ += got;
        left_ -= got;
        return {buffer_.data(), got};
    }
    std::uint64_t size() const override { return length_; }
    bool failed() const override { return failed_; }

  private:
    int fd_;
    std::uint64_t offset_;
    std::uint64_t left_;
    std::uint64_t length_;
    bool failed_ = false;
    std::vector<std::uint8_t> buffer_;
};

// The bytes the walk looks at, read ahead so that runs of small headers cost one read.
class Window {
  public:
    explicit Window(const ArchiveSource& source) : source_(source) {}
    std::uint64_t fileSize() const { return source_.size(); }

    // Up to `want` bytes from `offset` (fewer at the end of the file).
    std::span<const std::uint8_t> at(std::uint64_t offset, std::size_t want) {
        if (offset >= source_.size()) return {};
        want = static_cast<std::size_t>(std::min<std::uint64_t>(want, source_.size() - offset));
        if (source_.inMemory()) return source_.bytes().subspan(offset, want);
        if (offset < start_ || offset + want > start_ + held_.size()) {
            start_ = offset;
            held_ = source_.read(offset, std::max(want, kReadAhead), buffer_);
        }
        const auto from = static_cast<std::size_t>(offset - start_);
        return held_.subspan(from, std::min(want, held_.size() - from));
    }

  private:
    const ArchiveSource& source_;
    std::vector<std::uint8_t> buffer_;
    std::span<const std::uint8_t> held_;
    std::uint64_t start_ = 0;
};

Result<std::optional<Entry>> headerAt(Window& window, std::uint64_t offset) {
    if (offset >= window.fileSize()) return Error::Truncated;
    const auto whole = static_cast<std::size_t>(
        std::min<std::uint64_t>(window.fileSize() - offset, kHeaderWindow));
    auto header =
        readHeaderAt(window.at(offset, std::min(whole, kFirstTry)), offset, window.fileSize());
    // Only a large level-1 or level-3 header needs more; a shorter view says Truncated then.
    if (!header && header.error() == Error::Truncated && whole > kFirstTry)
        header = readHeaderAt(window.at(offset, whole), offset, window.fileSize());
    return header;
}

// The entry of a whole header at `offset` whose data the file cuts off (headerAt() says
// Truncated for it as for a cut header); std::nullopt when the header itself is cut or bad.
std::optional<Entry> cutEntryAt(Window& window, std::uint64_t offset) {
    if (offset >= window.fileSize()) return std::nullopt;
    const auto whole = static_cast<std::size_t>(
        std::min<std::uint64_t>(window.fileSize() - offset, kHeaderWindow));
    auto header = readHeaderAtWithoutDataCheck(window.at(offset, whole), offset);
    if (!header || !header->has_value()) return std::nullopt;
    return std::move(**header);
}

// The stub scan's work budget, in header bytes parsed: a fixed part and a part per byte scanned.
// Real stubs hold a few header-like strings; a file made of fake candidates (each claiming a
// large header that fails its last check) would otherwise cost minutes.
constexpr std::uint64_t kScanWorkBase = 64u << 20;
constexpr std::uint64_t kScanWorkPerByte = 64;

// The bytes a candidate's parse may walk, from its first bytes (what its sizes claim).
std::uint64_t claimedHeaderBytes(std::span<const std::uint8_t> head) {
    auto u16 = [&](std::size_t at) {
        return std::uint64_t{head[at]} | std::uint64_t{head[at + 1]} << 8;
    };
    auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
    const unsigned level = head[20];
    std::uint64_t bytes = 0;
    if (level == 0)
        bytes = std::uint64_t{head[0]} + 2;
    else if (level == 1)
        bytes = std::uint64_t{head[0]} + 2 + u32(7);  // extended headers in the skip size
    else if (level == 2)
        bytes = u16(0);
    else if (head.size() >= 28)
        bytes = u32(24);
    return 64 + std::min<std::uint64_t>(bytes, kHeaderWindow);
}

// The stub scan from `from`, over at most `limit` bytes of candidates, within its work budget.
// A whole header whose data the file cuts off is taken only when no complete one follows it:
// an archive cut inside its first entry's data is still that archive, but a stub's stray
// header-like bytes never hide the archive behind them.
Result<std::uint64_t> scanForHeader(Window& window, std::uint64_t from, std::uint64_t limit) {
    bool sawTruncated = false;
    std::optional<std::uint64_t> firstCut;
    const std::uint64_t end = std::min(window.fileSize(), from + limit);
    std::uint64_t budget = kScanWorkBase + kScanWorkPerByte * (end - from);
    std::uint64_t i = from;
    while (i < end) {
        // Jump to the next '-' that could open a method id at i + 2.
        const auto chunk = window.at(i + 2, kReadAhead);
        if (chunk.empty()) break;
        const void* dash = std::memchr(chunk.data(), '-', chunk.size());
        if (dash == nullptr) {
            i += chunk.size();
            continue;
        }
        i += static_cast<std::uint64_t>(static_cast<const std::uint8_t*>(dash) - chunk.data());
        if (i >= end) break;
        if (const auto head = window.at(i, 28); looksLikeHeader(head, 0)) {
            const std::uint64_t cost = claimedHeaderBytes(head);
            if (cost > budget) break;  // too costly to be a stub; not an archive we read
            budget -= cost;
            auto header = headerAt(window, i);
            if (header && header->has_value()) return i;
            if (!header && header.error() == Error::Truncated) {
                sawTruncated = true;
                if (!firstCut && cutEntryAt(window, i)) firstCut = i;
            }
        }
        ++i;
    }
    if (firstCut) return *firstCut;
    return sawTruncated ? Error::Truncated : Error::NotArchive;
}

// The programs that self-extractors put in front of an archive: MS-DOS and Windows (MZ), ELF,
// AmigaOS (hunk), X68000 (HU), Atari TOS (0x601A), MS-DOS .COM programs that open with a jump,
// PMarc's self-extractor ("-pms-"), and scripts.
bool isKnownStub(std::span<const std::uint8_t> b) {
    auto starts = [&](std::string_view s) {
        return b.size() >= s.size() && std::memcmp(b.data(), s.data(), s.size()) == 0;
    };
    return starts("MZ") || starts("ZM") ||
           starts(
               "\x7F"
               "ELF") ||
           starts(std::string_view("\0\0\x03\xF3", 4)) || starts("HU") || starts("\x60\x1A") ||
           starts("\xE9") || starts("\xEB") || starts("#!") ||
           (b.size() >= 7 && std::memcmp(b.data() + 2, "-pms-", 5) == 0);
}

// Where a program whose own header gives its length expects its archive: an MS-DOS program's
// image end, a Windows program's last section end, offset 64 in our own layout (an ELF header
// with a zero object-file version, the archive behind it; sfx/sfx_layout.h). std::nullopt for
// other programs.
std::optional<std::uint64_t> programArchiveOffset(std::span<const std::uint8_t> b) {
    auto u16 = [&](std::size_t at) { return std::uint64_t{b[at]} | std::uint64_t{b[at + 1]} << 8; };
    auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
    if (b.size() >= 64 &&
        std::memcmp(b.data(),
                    "\x7F"
                    "ELF\x02\x01",
                    6) == 0 &&
        u32(20) == 0)
        return 64;
    if (b.size() < 64 ||
        (std::memcmp(b.data(), "MZ", 2) != 0 && std::memcmp(b.data(), "ZM", 2) != 0))
        return std::nullopt;
    const std::uint64_t pe = u32(0x3C);
    if (pe + 24 <= b.size() && std::memcmp(b.data() + pe, "PE\0\0", 4) == 0) {
        const std::uint64_t sections = u16(static_cast<std::size_t>(pe + 6));
        const std::uint64_t table = pe + 24 + u16(static_cast<std::size_t>(pe + 20));
        std::uint64_t end = 0;
        for (std::uint64_t i = 0; i < sections && table + 40 * i + 24 <= b.size(); ++i) {
            const auto at = static_cast<std::size_t>(table + 40 * i);
            end = std::max(end, u32(at + 20) + u32(at + 16));  // raw data offset + size
        }
        return end;
    }
    const std::uint64_t pages = u16(4), lastPage = u16(2);
    if (pages == 0) return std::nullopt;
    return (pages - 1) * 512 + (lastPage != 0 ? lastPage : 512);
}

struct Walk {
    std::vector<Entry> entries;
    std::uint64_t end = 0;  // just after the last good entry
    bool endMarker = false;
    bool cutEntry = false;  // the last entry's data is cut off (status Truncated)
    bool stopped = false;   // the visitor asked to stop (status Cancelled)
    Status status;
    std::uint64_t errorOffset = 0;
};

// Room for the list of a walk that has read `count` entries in `read` of its `total` bytes. The
// list of a large archive is most of a command's memory, and doubling it would hold three times
// the list at the moment it moves: the rest of the file is assumed to hold entries of the same
// size as those read so far, with a little spare, but no more than its bytes could hold at the
// smallest entry's size (22 bytes: a level-0 header without a name or CRC), and at least a
// quarter more than now, so that a wrong guess still grows geometrically.
std::size_t nextCapacity(std::size_t count, std::uint64_t read, std::uint64_t total) {
    constexpr std::uint64_t kSmallestEntry = 22;
    const std::uint64_t left = total > read ? total - read : 0;
    const std::uint64_t perEntry = std::max<std::uint64_t>(read / count, kSmallestEntry);
    const std::uint64_t guess = left / perEntry + left / perEntry / 16 + 64;
    const std::uint64_t most = left / kSmallestEntry + 1;
    const std::uint64_t least = count / 4 + 1;
    return count + static_cast<std::size_t>(std::max(std::min(guess, most), least));
}

// Header after header from `at` until the end marker, the end of the file or a broken header.
// Each entry goes to `visit` when there is one, else into the walk's list.
Walk walkFrom(Window& window, std::uint64_t at, const EntryVisitor& visit = {}) {
    Walk walk;
    const std::uint64_t from = at;
    auto take = [&](Entry&& entry) {
        if (visit) {
            walk.stopped = !visit(entry);
            return;
        }
        std::vector<Entry>& list = walk.entries;
        if (list.size() == list.capacity() && list.size() >= 1024)
            list.reserve(nextCapacity(list.size(), at - from, window.fileSize() - from));
        list.push_back(std::move(entry));
    };
    while (at != window.fileSize()) {  // the end marker is optional
        auto header = headerAt(window, at);
        if (!header) {
            walk.status = header.error();
            walk.errorOffset = at;
            // A whole header whose data is cut off is still listed; only its data fails, and the
            // walk ends with it.
            std::optional<Entry> cut;
            if (header.error() == Error::Truncated) cut = cutEntryAt(window, at);
            if (cut) {
                walk.cutEntry = true;
                take(std::move(*cut));
            }
            break;
        }
        if (!header->has_value()) {
            walk.endMarker = true;
            break;
        }
        at = (**header).end();
        take(std::move(**header));
        if (walk.stopped) {
            walk.status = Error::Cancelled;
            walk.errorOffset = at;
            break;
        }
    }
    walk.end = at;
    return walk;
}

}  // namespace

std::span<const std::uint8_t> ArchiveSource::read(std::uint64_t offset, std::size_t length,
                                                  std::vector<std::uint8_t>& buffer) const {
    if (offset >= size_) return {};
    length = static_cast<std::size_t>(std::min<std::uint64_t>(length, size_ - offset));
    if (inMemory()) return bytes_.subspan(offset, length);
    buffer.resize(length);
    return {buffer.data(), preadFully(fd_.get(), buffer.data(), length, offset)};
}

std::unique_ptr<ByteInput> ArchiveSource::range(std::uint64_t offset, std::uint64_t length) const {
    if (inMemory()) {
        // A cut-off last entry reads as the bytes there are, as a file does.
        const std::size_t from = std::min<std::size_t>(offset, bytes_.size());
        return std::make_unique<MemoryInput>(
            bytes_.subspan(from, std::min<std::size_t>(length, bytes_.size() - from)));
    }
    return std::make_unique<FileRange>(fd_.get(), offset, length);
}

Result<std::uint64_t> findFirstHeader(std::span<const std::uint8_t> bytes,
                                      std::uint64_t scanLimit) {
    const ArchiveSource source(bytes);
    Window window(source);
    return scanForHeader(window, 0, scanLimit);
}

Result<ArchiveReader> ArchiveReader::open(const std::string& path, const EntryVisitor& visit) {
    // Without blocking: a FIFO must not hang the open; it is refused right after.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!fd.valid()) return Error::Io;
    return open(std::move(fd), visit);
}

Result<ArchiveReader> ArchiveReader::open(UniqueFd fd, const EntryVisitor& visit) {
    if (!fd.valid()) return Error::Io;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return Error::Io;
    if (!S_ISREG(st.st_mode)) return Error::NotRegular;
    ArchiveReader reader(ArchiveSource(std::move(fd), static_cast<std::uint64_t>(st.st_size)));
    if (auto s = reader.walk(visit); !s) return s.error();
    return reader;
}

Result<ArchiveReader> ArchiveReader::fromBytes(std::span<const std::uint8_t> bytes) {
    ArchiveReader reader{ArchiveSource(bytes)};
    if (auto s = reader.walk({}); !s) return s.error();
    return reader;
}

std::vector<std::uint8_t> ArchiveReader::read(std::uint64_t offset, std::size_t length) const {
    std::vector<std::uint8_t> buffer;
    const auto got = source_->read(offset, length, buffer);
    if (got.data() != buffer.data()) return {got.begin(), got.end()};
    buffer.resize(got.size());
    return buffer;
}

std::unique_ptr<ByteInput> PackedWindow::packedData(const ArchiveReader& reader,
                                                    const Entry& entry) {
    const ArchiveSource& source = *reader.source_;
    if (source.inMemory() || entry.packedSize > kSmall) return reader.packedData(entry);
    const auto held = [&] {
        return source_ == &source && entry.dataOffset >= start_ &&
               entry.dataOffset - start_ + entry.packedSize <= held_.size();
    };
    if (!held()) {
        const std::uint64_t wanted = std::max<std::uint64_t>(
            entry.packedSize, limit_ > entry.dataOffset ? limit_ - entry.dataOffset : 0);
        buffer_.resize(kPiece);
        source_ = &source;
        start_ = entry.dataOffset;
        held_ = source.read(
            start_, static_cast<std::size_t>(std::min<std::uint64_t>(wanted, kPiece)), buffer_);
        // Cut short (the file shrank, or the entry is the cut-off last one): read as it goes,
        // which tells that it failed.
        if (!held()) return reader.packedData(entry);
    }
    return std::make_unique<MemoryInput>(
        held_.subspan(static_cast<std::size_t>(entry.dataOffset - start_),
                      static_cast<std::size_t>(entry.packedSize)));
}

Status ArchiveReader::walk(const EntryVisitor& visit) {
    Window window(*source_);
    // An archive of no entry is its end marker alone: what deleting the last entry leaves.
    if (const auto only = window.at(0, 2); only.size() == 1 && only[0] == 0) {
        firstHeaderOffset_ = 0;
        entriesEnd_ = 0;
        hasEndMarker_ = true;
        return {};
    }
    // A header at the very start that is beyond a limit is this archive's, not a stub's stray
    // bytes: the limit is what to report, not "not an archive" or a damaged header.
    std::optional<Error> frontLimit;
    if (auto front = headerAt(window, 0); !front && isLimit(front.error()))
        frontLimit = front.error();
    auto first = scanForHeader(window, 0, kStubScanLimit);
    if (!first) {
        // A program followed only by an end marker where it keeps its archive: what deleting a
        // self-extractor's last entry leaves, an archive of no entry.
        const auto head = window.at(0, 4096);
        if (first.error() == Error::NotArchive && isKnownStub(head)) {
            if (const auto at = programArchiveOffset(head);
                at && *at > 0 && *at < source_->size() && window.at(*at, 1)[0] == 0 &&
                (*at + 1 == source_->size() || *at == 64)) {
                firstHeaderOffset_ = *at;
                entriesEnd_ = *at;
                hasEndMarker_ = true;
                return {};
            }
        }
        return frontLimit.value_or(first.error());
    }
    // Entries behind a stub go to the visitor only once the payload rule below has chosen their
    // archive: until then a visitor's walks count them and drop them, and the chosen archive is
    // walked once more for it, so memory does not grow with the number of entries there either.
    const bool behindStub = *first != 0;
    std::size_t counted = 0;
    const EntryVisitor count = [&counted](const Entry&) {
        ++counted;
        return true;
    };
    const EntryVisitor& choosing = behindStub && visit ? count : visit;
    Walk walk = walkFrom(window, *first, choosing);
    // Bytes in front of the first header that are no program we know are a broken header (a
    // single flipped bit in the first header would otherwise pass for a stub, and its entry
    // would go missing without a word); the entries after it are still read.
    const bool damagedFront = behindStub && !isKnownStub(window.at(0, 8));
    // Behind a program the archive is the last one in the file: some self-extractors (Amiga
    // LhA's) carry a small archive of their own inside the program, and what was appended to the
    // program comes after it. So while the archive found ends at an end marker before the end of
    // the file, a later whole header (every structural check, checksum or CRC) starts the
    // archive that counts, whatever the state of its data: a damaged or cut payload is reported
    // as such, never replaced by the program's own archive.
    while (behindStub && walk.endMarker && walk.end + 1 < source_->size()) {
        auto next = scanForHeader(window, walk.end + 1, kStubScanLimit);
        if (!next) break;
        counted = 0;
        walk = walkFrom(window, *next, choosing);
        first = next;
    }
    firstHeaderOffset_ = *first;
    if (behindStub && visit)
        walk = walkFrom(window, *first, visit);
    else if (!visit)
        entries_ = std::move(walk.entries);
    entriesEnd_ = walk.end;
    hasEndMarker_ = walk.endMarker;
    endsInCutEntry_ = walk.cutEntry;
    walkStatus_ = walk.status;
    walkErrorOffset_ = walk.errorOffset;
    if (damagedFront) {
        walkStatus_ = frontLimit.value_or(Error::BadHeader);
        walkErrorOffset_ = 0;
    }
    return {};
}

}  // namespace lha
