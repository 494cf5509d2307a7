// The archive walk: stub scan, then header after header until the end marker or end of file.
#include "archive/archive_reader.h"

#include <algorithm>
#include <cstring>

#include "header/header_reader.h"

namespace lha {

Result<std::uint64_t> findFirstHeader(std::span<const std::uint8_t> bytes,
                                      std::uint64_t scanLimit) {
    bool sawTruncated = false;
    const std::uint64_t end = std::min<std::uint64_t>(bytes.size(), scanLimit);
    const std::size_t size = bytes.size();
    for (std::uint64_t i = 0; i < end; ++i) {
        // Jump to the next '-' that could open a method id at i + 2.
        const std::size_t from = static_cast<std::size_t>(i) + 2;
        if (from >= size) break;
        const void* dash = std::memchr(bytes.data() + from, '-', size - from);
        if (dash == nullptr) break;
        i = static_cast<std::uint64_t>(static_cast<const std::uint8_t*>(dash) - bytes.data()) - 2;
        if (i >= end) break;
        if (!looksLikeHeader(bytes, i)) continue;
        auto header = readHeader(bytes, i);
        if (header && header->has_value()) return i;
        if (!header && header.error() == Error::Truncated) sawTruncated = true;
    }
    return sawTruncated ? Error::Truncated : Error::NotArchive;
}

Result<ArchiveReader> ArchiveReader::open(const std::string& path) {
    auto file = MappedFile::open(path);
    if (!file) return file.error();
    ArchiveReader reader;
    reader.file_ = std::move(file).value();
    reader.bytes_ = reader.file_.bytes();
    if (auto s = reader.walk(); !s) return s.error();
    return reader;
}

Result<ArchiveReader> ArchiveReader::fromBytes(std::span<const std::uint8_t> bytes) {
    ArchiveReader reader;
    reader.bytes_ = bytes;
    if (auto s = reader.walk(); !s) return s.error();
    return reader;
}

Status ArchiveReader::walk() {
    auto first = findFirstHeader(bytes_);
    if (!first) return first.error();
    firstHeaderOffset_ = *first;
    walkEntries();
    return adoptPayloadAfterStub();
}

void ArchiveReader::walkEntries() {
    std::uint64_t at = firstHeaderOffset_;
    while (true) {
        if (at == bytes_.size()) break;  // the end marker is optional
        auto header = readHeader(bytes_, at);
        if (!header) {
            walkStatus_ = header.error();
            walkErrorOffset_ = at;
            break;
        }
        if (!header->has_value()) {
            hasEndMarker_ = true;
            break;
        }
        Entry& entry = entries_.emplace_back(std::move(**header));
        at = entry.end();
    }
    entriesEnd_ = at;
}

// Some self-extractors (Amiga LhA's) carry a small archive of their own inside the stub. When
// the archive found behind a stub ends at an end marker before the end of the file and another
// archive follows that reads cleanly, the later one is the payload.
Status ArchiveReader::adoptPayloadAfterStub() {
    if (firstHeaderOffset_ == 0 || !hasEndMarker_ || !walkStatus_.ok() ||
        entriesEnd_ + 1 >= bytes_.size())
        return {};
    const std::uint64_t rest = entriesEnd_ + 1;
    auto next = findFirstHeader(bytes_.subspan(static_cast<std::size_t>(rest)), kStubScanLimit);
    if (!next) return {};
    ArchiveReader payload;
    payload.bytes_ = bytes_;
    payload.firstHeaderOffset_ = rest + *next;
    payload.walkEntries();
    if (!payload.walkStatus_.ok() || payload.entries_.empty()) return {};
    entries_ = std::move(payload.entries_);
    firstHeaderOffset_ = payload.firstHeaderOffset_;
    entriesEnd_ = payload.entriesEnd_;
    hasEndMarker_ = payload.hasEndMarker_;
    return {};
}

}  // namespace lha
