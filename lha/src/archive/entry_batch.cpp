// Jobs are the pieces of every file in archive order (a folder or an empty file is one empty
// job). Workers read a piece with the window before it, check its CRC and encode it; this thread
// joins the pieces into the entry's stream, writes it behind a placeholder header and decides at
// the end whether the entry stays compressed or is stored.
#include "archive/entry_batch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "archive/unique_fd.h"
#include "common/crc16.h"
#include "common/ordered_jobs.h"

namespace lha {
namespace {

struct Job {
    std::size_t entry;
    std::uint64_t piece;
    std::uint64_t pieces;
};

struct PieceOutput {
    std::optional<Error> error;
    bool reading = false;  // the error is the input's
    EncodedPiece packed;
    std::uint16_t crc = 0;  // of the piece's own bytes
    std::uint64_t length = 0;
};

// bytes [from, to) of the file, or Io when it cannot be read or no longer holds them.
Result<std::vector<std::uint8_t>> readRange(const std::string& path, std::uint64_t from,
                                            std::uint64_t to) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return Error::Io;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(to - from));
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t n = ::pread(fd.get(), bytes.data() + filled, bytes.size() - filled,
                                  static_cast<off_t>(from + filled));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return Error::Io;  // an error, or the file shrank since it was planned
        filled += static_cast<std::size_t>(n);
    }
    return bytes;
}

PieceOutput encodeJob(const EntryToWrite& entry, std::uint64_t index, std::uint64_t pieces,
                      const EncoderOptions& options, bool allowUnparsed) {
    PieceOutput out;
    const PieceRange r = pieceRange(entry.size, index, options.method);
    auto view = readRange(entry.fsPath, r.viewBegin, r.end);
    if (!view) {
        out.error = view.error();
        out.reading = true;
        return out;
    }
    const auto history = static_cast<std::size_t>(r.begin - r.viewBegin);
    out.length = r.end - r.begin;
    out.crc = crc16(std::span<const std::uint8_t>(*view).subspan(history));
    auto packed = encodePiece(*view, history, index + 1 == pieces, options, allowUnparsed);
    if (!packed) {
        out.error = packed.error();
        return out;
    }
    out.packed = std::move(*packed);
    return out;
}

// One file entry as its pieces arrive.
class FileEntry {
  public:
    FileEntry(AtomicFile& out, const EntryToWrite& entry, const EncoderOptions& options)
        : out_(out), entry_(entry), options_(options) {}

    Status begin() {
        start_ = out_.size();
        header_ = entry_.header;
        header_.method = options_.method;
        header_.originalSize = entry_.size;
        header_.packedSize = 0;
        auto placeholder = buildLevel2Header(header_);
        if (!placeholder) return placeholder.error();
        headerSize_ = placeholder->size();
        return out_.write(*placeholder);
    }

    Status add(const PieceOutput& piece, bool last) {
        crc_ = crc16Combine(crc_, piece.crc, piece.length);
        if (hopeless_) return {};
        joiner_.append(piece.packed);
        if (last) joiner_.finish();
        Status s = out_.write(joiner_.bytes());
        joiner_.dropBytes();
        repeats_ += piece.packed.unparsedRepeats;
        // Even a parse of the unparsed pieces that saved every byte of their repeats would not
        // bring the stream under the data's size: storing is certain, stop writing.
        if (joiner_.bits() >= 8 * (entry_.size + repeats_)) hopeless_ = true;
        return s;
    }

    // Once every piece is in: keeps the stream, or tells the caller to parse every piece
    // (Error::Aborted) when only unparsed pieces made it too long, or stores the data.
    Result<WrittenEntry> finish(bool mayReparse) {
        const std::uint64_t packed = (joiner_.bits() + 7) / 8;
        if (!hopeless_ && packed < entry_.size) {
            header_.packedSize = packed;
            header_.crc = crc_;
            auto final = buildLevel2Header(header_);
            if (!final) return final.error();
            if (final->size() != headerSize_) return Error::LimitExceeded;
            if (auto s = out_.writeAt(start_, *final); !s) return s.error();
            return WrittenEntry{header_.method, packed};
        }
        if (auto s = out_.truncate(start_); !s) return s.error();
        if (!hopeless_ && repeats_ != 0 && mayReparse) return Error::Aborted;
        return store();
    }

    bool readFailed() const { return readFailed_; }

    // Starts again for a parse of every piece.
    Status restart() {
        joiner_ = PieceJoiner{};
        crc_ = 0;
        repeats_ = 0;
        hopeless_ = false;
        return begin();
    }

  private:
    // The data as it is, read once more: its CRC must be the one the pieces had.
    Result<WrittenEntry> store() {
        header_.method = Method::Lh0;
        header_.packedSize = entry_.size;
        header_.crc = crc_;
        auto stored = buildLevel2Header(header_);
        if (!stored) return stored.error();
        if (auto s = out_.write(*stored); !s) return s.error();
        std::uint16_t again = 0;
        for (std::uint64_t at = 0; at < entry_.size; at += kPieceBytes) {
            auto bytes = readRange(entry_.fsPath, at, std::min(entry_.size, at + kPieceBytes));
            if (!bytes) {
                readFailed_ = true;
                return bytes.error();
            }
            again = crc16(*bytes, again);
            if (auto s = out_.write(*bytes); !s) return s.error();
        }
        if (again != crc_) {  // changed while being read
            readFailed_ = true;
            return Error::Io;
        }
        return WrittenEntry{Method::Lh0, entry_.size};
    }

    AtomicFile& out_;
    const EntryToWrite& entry_;
    const EncoderOptions& options_;
    NewHeader header_;
    std::uint64_t start_ = 0;
    std::size_t headerSize_ = 0;
    PieceJoiner joiner_;
    std::uint16_t crc_ = 0;
    std::uint64_t repeats_ = 0;
    bool hopeless_ = false;
    bool readFailed_ = false;
};

}  // namespace

std::optional<BatchFailure> writeEntries(AtomicFile& out, std::span<const EntryToWrite> entries,
                                         const EncoderOptions& options, unsigned threads,
                                         const BatchProgress& progress) {
    std::vector<Job> jobs;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::uint64_t pieces = entries[i].isFolder ? 0 : pieceCount(entries[i].size);
        for (std::uint64_t k = 0; k < std::max<std::uint64_t>(pieces, 1); ++k)
            jobs.push_back({i, k, pieces});
    }
    std::optional<BatchFailure> failure;
    std::optional<FileEntry> file;
    auto fail = [&](std::size_t index, Error error, bool reading = false) {
        failure = BatchFailure{index, error, reading};
        return false;
    };
    auto done = [&](std::size_t index, const WrittenEntry& written) {
        if (progress.entryDone && !progress.entryDone(index, written))
            return fail(index, Error::Aborted);
        return true;
    };
    auto produce = [&](std::size_t j) {
        const Job& job = jobs[j];
        if (job.pieces == 0) return PieceOutput{};
        return encodeJob(entries[job.entry], job.piece, job.pieces, options, true);
    };
    auto consume = [&](std::size_t j, PieceOutput& piece) {
        const Job& job = jobs[j];
        const EntryToWrite& entry = entries[job.entry];
        if (entry.isFolder) {
            if (auto s = writeFolderEntry(out, entry.header); !s) return fail(job.entry, s.error());
            return done(job.entry, WrittenEntry{Method::Lhd, 0});
        }
        if (job.pieces == 0) {
            auto written = writeFileEntry(out, entry.header, {}, options);
            if (!written) return fail(job.entry, written.error());
            return done(job.entry, *written);
        }
        if (piece.error) return fail(job.entry, *piece.error, piece.reading);
        if (job.piece == 0) {
            file.emplace(out, entry, options);
            if (auto s = file->begin(); !s) return fail(job.entry, s.error());
        }
        const bool last = job.piece + 1 == job.pieces;
        if (auto s = file->add(piece, last); !s) return fail(job.entry, s.error());
        if (progress.bytesDone && !progress.bytesDone(piece.length))
            return fail(job.entry, Error::Aborted);
        if (!last) return true;
        auto written = file->finish(true);
        if (!written && written.error() == Error::Aborted) {
            // Rare: only the unparsed pieces kept it from shrinking. Parse them all, here.
            if (auto s = file->restart(); !s) return fail(job.entry, s.error());
            for (std::uint64_t k = 0; k < job.pieces; ++k) {
                PieceOutput again = encodeJob(entry, k, job.pieces, options, false);
                if (again.error) return fail(job.entry, *again.error, again.reading);
                if (auto s = file->add(again, k + 1 == job.pieces); !s)
                    return fail(job.entry, s.error());
            }
            written = file->finish(false);
        }
        if (!written) return fail(job.entry, written.error(), file->readFailed());
        file.reset();
        return done(job.entry, *written);
    };
    runInOrder<PieceOutput>(jobs.size(), threads, std::size_t{threads} + threads / 2 + 1, produce,
                            consume);
    return failure;
}

}  // namespace lha
