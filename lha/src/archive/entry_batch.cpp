// Jobs are the pieces of every file in archive order (a folder or an empty file is one empty
// job). Workers read a piece with the window before it, check its CRC and encode it; this thread
// joins the pieces into the entry's stream, writes it behind a placeholder header and decides at
// the end whether the entry stays compressed or is stored. An entry whose first piece would not
// shrink is written stored from the start, its pieces only measured, and is packed after all
// (here, on this thread) only when the measured stream comes out shorter than the data.
#include "archive/entry_batch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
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

// How an entry's pieces are written. Decided by its first piece alone, so that it is the same
// for every number of threads: a first piece that would not shrink makes the entry stored as it
// is read (no stream to write and throw away), unless its other pieces turn out to shrink it.
enum class EntryMode : std::uint8_t { Unknown, Packed, Stored };

struct PieceOutput {
    std::optional<Error> error;
    bool reading = false;           // the error is the input's
    EncodedPiece packed;            // Stored: only its length in bits
    std::vector<std::uint8_t> raw;  // Stored: what was read, the piece's bytes from rawFrom on
    std::size_t rawFrom = 0;
    std::uint16_t crc = 0;  // of the piece's own bytes
    std::uint64_t length = 0;
};

// Buffers of a whole piece's room, for what is read and for what it packs to, passed on from
// piece to piece and freed only with the batch: fresh ones for every piece cost the threads each
// other's time in the kernel's memory-map lock, and a buffer made by one thread and freed by
// another leaves a hole of its size in the first one's heap, which in the end holds as much free
// room as buffers in use. A buffer with less room (the copy of a small piece's bytes) is freed
// instead of kept: it would have to grow for a whole piece.
class BufferPool {
  public:
    explicit BufferPool(std::size_t room) : room_(room) {}
    std::vector<std::uint8_t> get() {
        {
            std::lock_guard lock(mutex_);
            if (!free_.empty()) {
                std::vector<std::uint8_t> b = std::move(free_.back());
                free_.pop_back();
                return b;
            }
        }
        std::vector<std::uint8_t> b;
        b.reserve(room_);
        return b;
    }
    void put(std::vector<std::uint8_t>&& b) {
        if (b.capacity() < room_) return;
        std::lock_guard lock(mutex_);
        free_.push_back(std::move(b));
    }

  private:
    std::mutex mutex_;
    std::vector<std::vector<std::uint8_t>> free_;
    std::size_t room_;
};

struct Buffers {
    BufferPool reads;   // a whole piece's view
    BufferPool packed;  // what the least compressible piece that is parsed packs to
};

// The header of `entry`; method, sizes and CRC are the writer's.
NewHeader headerOf(const EntryToWrite& entry) {
    NewHeader h;
    h.path = entry.path;
    h.linkTarget = entry.linkTarget;
    h.mtime = entry.mtime;
    h.unixMode = entry.unixMode;
    return h;
}

// bytes [from, to) of the file into `bytes`, or Io when it cannot be read or no longer holds
// them.
Status readRange(const char* path, std::uint64_t from, std::uint64_t to,
                 std::vector<std::uint8_t>& bytes) {
    UniqueFd fd(::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return Error::Io;
    bytes.resize(static_cast<std::size_t>(to - from));
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t n = ::pread(fd.get(), bytes.data() + filled, bytes.size() - filled,
                                  static_cast<off_t>(from + filled));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return Error::Io;  // an error, or the file shrank since it was planned
        filled += static_cast<std::size_t>(n);
    }
    return {};
}

// Piece `index` of `entry` with the window before it, and where the piece starts in it.
struct PieceView {
    PieceRange range;
    std::size_t history = 0;  // the window's bytes before the piece's own
    // Short of a whole piece (a small file, or a file's last piece): what it keeps while it
    // waits to be written (read and packed) is a copy of its own bytes. Small files wait by the
    // hundred, and in the pools' buffers each would hold the room of a whole piece.
    bool partial = false;
};

PieceView viewOf(const EntryToWrite& entry, std::uint64_t index, const EncoderOptions& options) {
    PieceView v;
    v.range = pieceRange(entry.size, index, options);
    v.history = static_cast<std::size_t>(v.range.begin - v.range.viewBegin);
    v.partial = v.range.end - v.range.begin < pieceBytes(options);
    return v;
}

// Reads the view into `buffer` and gives `out` the piece's length and CRC, or the read error.
bool readPiece(const EntryToWrite& entry, const PieceView& v, std::vector<std::uint8_t>& buffer,
               PieceOutput& out) {
    if (auto s = readRange(entry.fsPath, v.range.viewBegin, v.range.end, buffer); !s) {
        out.error = s.error();
        out.reading = true;
        return false;
    }
    out.length = v.range.end - v.range.begin;
    out.crc = crc16(std::span<const std::uint8_t>(buffer).subspan(v.history));
    return true;
}

// The first pass over piece `index` of `entry`, on a worker. The entry's `mode` is decided by
// the job of its first piece and waited for by the jobs of the others (see writeEntries for
// why that wait always ends); a stored piece is only measured, and keeps what was read.
PieceOutput encodeFirstPass(const EntryToWrite& entry, std::uint64_t index, std::uint64_t pieces,
                            const EncoderOptions& options, std::atomic<EntryMode>& mode,
                            Buffers& pool) {
    PieceOutput out;
    auto decide = [&](EntryMode m) {
        mode.store(m, std::memory_order_release);
        mode.notify_all();
    };
    const PieceView v = viewOf(entry, index, options);
    std::vector<std::uint8_t> buffer = pool.reads.get();
    if (!readPiece(entry, v, buffer, out)) {
        if (index == 0) decide(EntryMode::Packed);  // the entry fails: nobody may wait
        pool.reads.put(std::move(buffer));
        return out;
    }
    const std::span<const std::uint8_t> view = buffer;
    const PieceScan scan = scanPiece(view, v.history, options.method);
    EntryMode m = EntryMode::Packed;
    if (index == 0) {
        m = scan.incompressible(out.length) ? EntryMode::Stored : EntryMode::Packed;
        decide(m);
    } else {
        mode.wait(EntryMode::Unknown, std::memory_order_acquire);
        m = mode.load(std::memory_order_acquire);
    }
    const bool stored = m == EntryMode::Stored;
    // A stored piece is only measured: no bytes to write.
    auto packed = encodeScannedPiece(view, v.history, index + 1 == pieces, options, scan, stored,
                                     stored ? std::vector<std::uint8_t>{} : pool.packed.get());
    if (packed) out.packed = std::move(*packed);
    if (!packed) {
        out.error = packed.error();
    } else if (stored && v.partial) {
        out.raw.assign(buffer.begin() + static_cast<std::ptrdiff_t>(v.history), buffer.end());
    } else if (stored) {
        out.raw = std::move(buffer);
        out.rawFrom = v.history;
    }
    // The packed bytes wait as a copy of their own length (a third of the room, on text): the
    // room stays with the workers.
    if (out.packed.bytes.capacity() != 0) {
        std::vector<std::uint8_t> own(out.packed.bytes.begin(), out.packed.bytes.end());
        pool.packed.put(std::move(out.packed.bytes));
        out.packed.bytes = std::move(own);
    }
    pool.reads.put(std::move(buffer));
    return out;
}

// Piece `index` of an entry written again, packed, on the calling thread as it is joined:
// unparsed pieces allowed, or every piece parsed.
PieceOutput encodeAgain(const EntryToWrite& entry, std::uint64_t index, std::uint64_t pieces,
                        const EncoderOptions& options, bool allowUnparsed) {
    PieceOutput out;
    const PieceView v = viewOf(entry, index, options);
    std::vector<std::uint8_t> buffer;
    if (!readPiece(entry, v, buffer, out)) return out;
    const std::span<const std::uint8_t> view = buffer;
    const PieceScan scan = allowUnparsed ? scanPiece(view, v.history, options.method) : PieceScan{};
    auto packed =
        encodeScannedPiece(view, v.history, index + 1 == pieces, options, scan, false, {});
    if (packed)
        out.packed = std::move(*packed);
    else
        out.error = packed.error();
    return out;
}

// One file entry as its pieces arrive.
class FileEntry {
  public:
    FileEntry(AtomicFile& out, const EntryToWrite& entry, const EncoderOptions& options)
        : out_(out), entry_(entry), options_(options) {}

    Status begin(EntryMode mode) {
        mode_ = mode;
        start_ = out_.size();
        header_ = headerOf(entry_);
        const bool stored = mode_ == EntryMode::Stored;
        header_.method = stored ? Method::Lh0 : options_.method;
        header_.originalSize = entry_.size;
        header_.packedSize = stored ? entry_.size : 0;
        auto placeholder = buildLevel2Header(header_);
        if (!placeholder) return placeholder.error();
        headerSize_ = placeholder->size();
        return out_.write(*placeholder);
    }

    Status add(const PieceOutput& piece, bool last) {
        crc_ = crc16Combine(crc_, piece.crc, piece.length);
        repeats_ += piece.packed.unparsedRepeats;
        if (mode_ == EntryMode::Stored) {
            bits_ += piece.packed.bits;
            return out_.write(std::span<const std::uint8_t>(piece.raw).subspan(piece.rawFrom));
        }
        if (hopeless_) return {};
        joiner_.append(piece.packed);
        if (last) joiner_.finish();
        Status s = out_.write(joiner_.bytes());
        joiner_.dropBytes();
        bits_ = joiner_.bits();
        // Even a parse of the unparsed pieces that saved every byte of their repeats would not
        // bring the stream under the data's size: storing is certain, stop writing.
        if (certainToStore()) hopeless_ = true;
        return s;
    }

    // What finish() leaves to the caller when it returns Error::Aborted: the entry is to be
    // packed after all, from its first piece, with unparsed pieces or with every piece parsed.
    enum class Again { Unparsed, Parsed };
    Again again() const { return again_; }

    // Once every piece is in: keeps the stream or the stored data, or stores the data, or
    // tells the caller to write the entry again, packed (Error::Aborted; see again()): when
    // it was stored but its stream shrinks, or when it might shrink with every piece parsed.
    Result<WrittenEntry> finish(bool mayReparse) {
        const std::uint64_t packed = (bits_ + 7) / 8;
        const bool shrinks = !hopeless_ && packed < entry_.size;
        const bool mightShrink = !certainToStore() && repeats_ != 0 && mayReparse;
        if (mode_ == EntryMode::Stored) {
            if (shrinks || mightShrink) {
                if (auto s = out_.truncate(start_); !s) return s.error();
                again_ = shrinks ? Again::Unparsed : Again::Parsed;
                return Error::Aborted;
            }
            header_.crc = crc_;
            if (auto s = rewriteHeader(); !s) return s.error();
            return WrittenEntry{Method::Lh0, entry_.size};
        }
        if (shrinks) {
            header_.packedSize = packed;
            header_.crc = crc_;
            if (auto s = rewriteHeader(); !s) return s.error();
            return WrittenEntry{header_.method, packed};
        }
        if (auto s = out_.truncate(start_); !s) return s.error();
        if (mightShrink) {
            again_ = Again::Parsed;
            return Error::Aborted;
        }
        return store();
    }

    bool readFailed() const { return readFailed_; }

    // Starts again, packed.
    Status restart() {
        joiner_ = PieceJoiner{};
        crc_ = 0;
        bits_ = 0;
        repeats_ = 0;
        hopeless_ = false;
        return begin(EntryMode::Packed);
    }

  private:
    bool certainToStore() const { return bits_ >= 8 * (entry_.size + repeats_); }

    Status rewriteHeader() {
        auto final = buildLevel2Header(header_);
        if (!final) return final.error();
        if (final->size() != headerSize_) return Error::LimitExceeded;
        return out_.writeAt(start_, *final);
    }

    // The data as it is, read once more: its CRC must be the one the pieces had.
    Result<WrittenEntry> store() {
        header_.method = Method::Lh0;
        header_.packedSize = entry_.size;
        header_.crc = crc_;
        auto stored = buildLevel2Header(header_);
        if (!stored) return stored.error();
        if (auto s = out_.write(*stored); !s) return s.error();
        std::uint16_t again = 0;
        std::vector<std::uint8_t> bytes;
        for (std::uint64_t at = 0; at < entry_.size; at += kPieceBytes) {
            if (auto s =
                    readRange(entry_.fsPath, at, std::min(entry_.size, at + kPieceBytes), bytes);
                !s) {
                readFailed_ = true;
                return s.error();
            }
            again = crc16(bytes, again);
            if (auto s = out_.write(bytes); !s) return s.error();
        }
        if (again != crc_) {  // changed while being read
            readFailed_ = true;
            return Error::Io;
        }
        return WrittenEntry{Method::Lh0, entry_.size};
    }

    AtomicFile& out_;
    const EntryToWrite entry_;
    const EncoderOptions& options_;
    EntryMode mode_ = EntryMode::Packed;
    NewHeader header_;
    std::uint64_t start_ = 0;
    std::size_t headerSize_ = 0;
    PieceJoiner joiner_;
    std::uint16_t crc_ = 0;
    std::uint64_t bits_ = 0;  // of the stream (stored: of the stream it would have been)
    std::uint64_t repeats_ = 0;
    bool hopeless_ = false;
    bool readFailed_ = false;
    Again again_ = Again::Parsed;
};

// Where each group of jobs starts, and jobs.size() at the end. A group is one piece of a file
// of several pieces, or a run of whole files (folders and empty files included) of up to
// kGroupBytes together and kGroupJobs in number. The groups depend only on the entries, never on
// the number of threads.
std::vector<std::size_t> groupJobs(const std::vector<Job>& jobs, const EntryAt& entryAt) {
    constexpr std::uint64_t kGroupBytes = std::uint64_t{256} << 10;
    constexpr std::size_t kGroupJobs = 64;
    std::vector<std::size_t> starts;
    std::uint64_t bytes = 0;
    bool alone = true;  // the group in hand takes no other job
    for (std::size_t j = 0; j < jobs.size(); ++j) {
        const bool whole = jobs[j].pieces <= 1;
        const EntryToWrite entry = entryAt(jobs[j].entry);
        const std::uint64_t size = entry.isFolder ? 0 : entry.size;
        if (alone || !whole || bytes + size > kGroupBytes || j - starts.back() >= kGroupJobs) {
            starts.push_back(j);
            bytes = 0;
        }
        bytes += size;
        alone = !whole;
    }
    starts.push_back(jobs.size());
    return starts;
}

// Threads encoding at once: few enough that their memory stays within kEncodingBudget however
// many cores there are. Each with its piece, tables and packed bytes takes about (measured on
// programs) the figure below; half as many pieces again may wait to be written (their packed
// bytes only), so that a slow piece does not stop the others at once. The plan and the rest of
// the process come on top: with every thread of 15 the mixed tree of /usr/share/doc and
// /usr/include (15,586 files) peaks at about 40 MB, 11 MB of them on one thread.
unsigned encodingThreads(const EncoderOptions& options, unsigned threads) {
    constexpr std::size_t kEncodingBudget = std::size_t{24} << 20;
    constexpr std::size_t kKiB = 1024;
    // -lh5-'s smaller pieces, the larger windows' chains and pieces, the near-optimal parse's
    // matches, and its trees for the larger windows.
    constexpr std::size_t kLazyLh5 = 1600 * kKiB, kLazy = 3072 * kKiB;
    constexpr std::size_t kOptimalLh5 = 5120 * kKiB, kOptimal = 7168 * kKiB;
    const bool lh5 = options.method == Method::Lh5;
    const std::size_t perThread =
        options.level < 8 ? (lh5 ? kLazyLh5 : kLazy) : (lh5 ? kOptimalLh5 : kOptimal);
    return static_cast<unsigned>(
        std::min<std::size_t>(threads, std::max<std::size_t>(2, kEncodingBudget / perThread)));
}

}  // namespace

std::optional<BatchFailure> writeEntries(AtomicFile& out, std::span<const EntryToWrite> entries,
                                         const EncoderOptions& options, unsigned threads,
                                         const BatchProgress& progress) {
    return writeEntries(
        out, entries.size(), [&](std::size_t i) { return entries[i]; }, options, threads, progress);
}

std::optional<BatchFailure> writeEntries(AtomicFile& out, std::size_t count, const EntryAt& entryAt,
                                         const EncoderOptions& options, unsigned threads,
                                         const BatchProgress& progress) {
    std::vector<Job> jobs;
    std::size_t jobCount = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const EntryToWrite e = entryAt(i);
        jobCount += e.isFolder ? 1 : std::max<std::uint64_t>(pieceCount(e.size, options), 1);
    }
    jobs.reserve(jobCount);
    for (std::size_t i = 0; i < count; ++i) {
        const EntryToWrite e = entryAt(i);
        const std::uint64_t pieces = e.isFolder ? 0 : pieceCount(e.size, options);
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
    const unsigned workers = encodingThreads(options, threads);
    // Shared by the workers and this thread (the rest is this thread's alone):
    // - jobs, groups, entries, options: written before the workers start, then only read.
    // - modes[e]: written once, by the job of entry e's first piece, on a worker; read by the
    //   jobs of e's other pieces (which wait for it) and here, when e's first piece is joined.
    //   The wait always ends: jobs start in job order, so the first piece's job has started by
    //   the time a later piece's does, and it waits for nothing before it decides (a read
    //   failure decides too). On one thread the jobs run in order, the first one first.
    // - pool: its own mutex; workers take buffers from it, both sides give them back.
    // - the PieceOutputs: made by a worker, handed here by runInOrder (under its mutex), read
    //   only here.
    std::vector<std::atomic<EntryMode>> modes(count);
    // At most `ahead` pieces are in hand at a time, each with its packed bytes; only the workers'
    // are being read.
    const std::size_t ahead = std::size_t{workers} + workers / 2 + 1;
    Buffers pool{BufferPool(maxPieceView(options)), BufferPool(maxPackedPiece(options))};
    auto produceJob = [&](std::size_t j) {
        const Job& job = jobs[j];
        if (job.pieces == 0) return PieceOutput{};
        return encodeFirstPass(entryAt(job.entry), job.piece, job.pieces, options, modes[job.entry],
                               pool);
    };
    auto consumeJob = [&](std::size_t j, PieceOutput& piece) {
        const Job& job = jobs[j];
        const EntryToWrite entry = entryAt(job.entry);
        if (entry.isFolder) {
            if (auto s = writeFolderEntry(out, headerOf(entry)); !s)
                return fail(job.entry, s.error());
            return done(job.entry, WrittenEntry{Method::Lhd, 0});
        }
        if (job.pieces == 0) {
            auto written = writeFileEntry(out, headerOf(entry), {}, options);
            if (!written) return fail(job.entry, written.error());
            return done(job.entry, *written);
        }
        if (piece.error) return fail(job.entry, *piece.error, piece.reading);
        if (job.piece == 0) {
            file.emplace(out, entry, options);
            if (auto s = file->begin(modes[job.entry].load(std::memory_order_acquire)); !s)
                return fail(job.entry, s.error());
        }
        const bool last = job.piece + 1 == job.pieces;
        if (auto s = file->add(piece, last); !s) return fail(job.entry, s.error());
        pool.reads.put(std::move(piece.raw));
        if (progress.bytesDone && !progress.bytesDone(piece.length))
            return fail(job.entry, Error::Aborted);
        if (!last) return true;
        auto written = file->finish(true);
        // Rare: written again here, packed: stored as it came although its stream shrinks, or
        // only the unparsed pieces kept it from shrinking (then every piece is parsed).
        while (!written && written.error() == Error::Aborted) {
            const bool allowUnparsed = file->again() == FileEntry::Again::Unparsed;
            if (auto s = file->restart(); !s) return fail(job.entry, s.error());
            for (std::uint64_t k = 0; k < job.pieces; ++k) {
                PieceOutput again = encodeAgain(entry, k, job.pieces, options, allowUnparsed);
                if (again.error) return fail(job.entry, *again.error, again.reading);
                if (auto s = file->add(again, k + 1 == job.pieces); !s)
                    return fail(job.entry, s.error());
            }
            written = file->finish(allowUnparsed);
        }
        if (!written) return fail(job.entry, written.error(), file->readFailed());
        file.reset();
        return done(job.entry, *written);
    };
    // Small files go to the workers several at a time, so that each does not cost a hand-over
    // between threads; a piece of a larger file goes alone.
    const std::vector<std::size_t> groups = groupJobs(jobs, entryAt);
    auto produce = [&](std::size_t g) {
        std::vector<PieceOutput> outputs;
        outputs.reserve(groups[g + 1] - groups[g]);
        for (std::size_t j = groups[g]; j < groups[g + 1]; ++j) outputs.push_back(produceJob(j));
        return outputs;
    };
    auto consume = [&](std::size_t g, std::vector<PieceOutput>& outputs) {
        for (std::size_t j = groups[g]; j < groups[g + 1]; ++j)
            if (!consumeJob(j, outputs[j - groups[g]])) return false;
        return true;
    };
    runInOrder<std::vector<PieceOutput>>(groups.size() - 1, workers, ahead, produce, consume);
    return failure;
}

}  // namespace lha
