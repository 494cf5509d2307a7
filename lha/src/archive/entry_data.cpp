// Decoding with a CRC on the way out.
#include "archive/entry_data.h"

#include <array>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "codec/decoder.h"
#include "common/crc16.h"

namespace lha {
namespace {

// Counts and reports what passes, and takes its CRC unless that is left to a later sink.
class CheckingSink final : public OutputSink {
  public:
    CheckingSink(OutputSink& target, const ByteProgress& progress, bool crc = true)
        : target_(target), progress_(progress), takeCrc_(crc) {}
    Status write(std::span<const std::uint8_t> data) override { return pass(data, false); }
    std::size_t keptWrites() const noexcept override { return target_.keptWrites(); }
    Status writeKept(std::span<const std::uint8_t> data) override { return pass(data, true); }
    void releaseKept() noexcept override { target_.releaseKept(); }
    std::uint16_t crc() const { return crc_; }
    std::uint64_t produced() const { return produced_; }

  private:
    Status pass(std::span<const std::uint8_t> data, bool kept) {
        if (takeCrc_) crc_ = crc16(data, crc_);
        produced_ += data.size();
        if (Status s = kept ? target_.writeKept(data) : target_.write(data); !s) return s;
        if (progress_ && !progress_(data.size())) return Error::Cancelled;
        return {};
    }

    OutputSink& target_;
    const ByteProgress& progress_;
    bool takeCrc_;
    std::uint16_t crc_ = 0;
    std::uint64_t produced_ = 0;
};

// Hands what the decoder makes to a second thread, in a few large blocks, where `target` takes
// it: the CRC and the write into the file run beside the decoding. Memory stays at the blocks.
// A decoder that keeps its buffers (writeKept) hands them over without a copy.
class Handoff final : public OutputSink {
  public:
    explicit Handoff(OutputSink& target) : target_(target) {
        blocks_.resize(kBlocks);
        for (Block& b : blocks_) {
            b.bytes = std::make_unique_for_overwrite<std::uint8_t[]>(kBlockSize);
            free_.push_back(&b);
        }
        worker_ = std::thread([this] { drain(); });  // may throw: see readEntryData
    }
    ~Handoff() { (void)finish(false); }

    Status write(std::span<const std::uint8_t> data) override {
        while (!data.empty()) {
            if (!filling_ && !(filling_ = take())) return failure();
            const std::size_t n = std::min(data.size(), kBlockSize - filling_->size);
            std::memcpy(filling_->bytes.get() + filling_->size, data.data(), n);
            filling_->size += n;
            data = data.subspan(n);
            if (filling_->size == kBlockSize) hand(std::exchange(filling_, nullptr));
        }
        return failure();
    }
    std::size_t keptWrites() const noexcept override { return kKept; }
    Status writeKept(std::span<const std::uint8_t> data) override {
        if (filling_) hand(std::exchange(filling_, nullptr));  // in order
        std::unique_lock lock(mutex_);
        full_.push_back({nullptr, data});
        ++kept_;
        // Returns only once at most kKept handed-over buffers are still being read.
        if (drainerWaits_ && (full_.size() >= kWakeAt || kept_ > kKept)) {
            lock.unlock();
            changed_.notify_all();
            lock.lock();
        }
        decoderWaits_ = true;
        changed_.wait(lock, [&] { return kept_ <= kKept; });
        decoderWaits_ = false;
        return failed_ ? status_ : Status{};
    }
    void releaseKept() noexcept override {
        std::unique_lock lock(mutex_);
        if (kept_ == 0) return;
        if (drainerWaits_) {
            lock.unlock();
            changed_.notify_all();
            lock.lock();
        }
        decoderWaits_ = true;
        changed_.wait(lock, [&] { return kept_ == 0; });
        decoderWaits_ = false;
    }
    // Hands over the rest (or drops it when `complete` is false) and waits for the other
    // thread. Its result: the first failure of `target`.
    Status finish(bool complete) {
        if (!worker_.joinable()) return status_;
        if (filling_ && complete) hand(std::exchange(filling_, nullptr));
        {
            std::lock_guard lock(mutex_);
            ended_ = true;
            if (!complete) dropping_ = true;
        }
        changed_.notify_all();
        worker_.join();
        return status_;
    }

  private:
    // Blocks small enough to stay in the caches between the two threads.
    static constexpr std::size_t kBlockSize = 256u << 10;
    static constexpr std::size_t kBlocks = 8;
    static constexpr std::size_t kWakeAt = 4;  // below kBlocks: the decoder never waits unwoken
    // A decoder's buffers read at once: enough to ride out the writes that stall for a few
    // milliseconds in the page cache on a busy machine (with 4 the decoder waited for them).
    static constexpr std::size_t kKept = 8;
    struct Block {
        std::unique_ptr<std::uint8_t[]> bytes;
        std::size_t size = 0;
    };
    // A block of this object's, or (block null) a decoder's buffer, kept.
    struct Item {
        Block* block;
        std::span<const std::uint8_t> kept;
    };

    Block* take() {
        std::unique_lock lock(mutex_);
        decoderWaits_ = true;
        changed_.wait(lock, [&] { return !free_.empty() || failed_; });
        decoderWaits_ = false;
        if (failed_) return nullptr;
        Block* b = free_.front();
        free_.pop_front();
        b->size = 0;
        return b;
    }
    // The other thread is woken once a few blocks wait, not for each: waking a thread costs
    // tens of microseconds on a virtual machine. (finish() wakes it for the rest.)
    void hand(Block* b) {
        bool wake = false;
        {
            std::lock_guard lock(mutex_);
            full_.push_back({b, {}});
            wake = drainerWaits_ && full_.size() >= kWakeAt;
        }
        if (wake) changed_.notify_all();
    }
    Status failure() {
        std::lock_guard lock(mutex_);
        return failed_ ? status_ : Status{};
    }
    void drain() {
        std::unique_lock lock(mutex_);
        while (true) {
            drainerWaits_ = true;
            changed_.wait(lock, [&] { return !full_.empty() || ended_; });
            drainerWaits_ = false;
            if (full_.empty()) return;
            const Item item = full_.front();
            full_.pop_front();
            const bool skip = failed_ || dropping_;
            lock.unlock();
            const auto bytes = item.block ? std::span<const std::uint8_t>(item.block->bytes.get(),
                                                                          item.block->size)
                                          : item.kept;
            Status s = skip ? Status{} : target_.write(bytes);
            lock.lock();
            if (!s && !failed_) {
                failed_ = true;
                status_ = s;
            }
            if (item.block)
                free_.push_back(item.block);
            else
                --kept_;
            if (decoderWaits_ || failed_) changed_.notify_all();
        }
    }

    OutputSink& target_;
    std::vector<Block> blocks_;
    Block* filling_ = nullptr;  // the decoding thread's
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Block*> free_;
    std::deque<Item> full_;
    std::size_t kept_ = 0;  // kept buffers handed over and not yet written
    bool ended_ = false, dropping_ = false, failed_ = false;
    bool drainerWaits_ = false, decoderWaits_ = false;  // who sleeps on `changed_`
    Status status_;
    std::thread worker_;
};

// Reads the packed stream ahead on another thread, so that the decoder never waits for the
// copy out of the file (a few per cent of a large entry's time). Pieces are copied into buffers
// of its own: a source's piece is valid only until its next one is asked for. The reading
// thread sleeps once every buffer is full and is woken when half of them are free again, not
// for each: waking a thread costs tens of microseconds on a virtual machine.
class ReadAhead final : public ByteInput {
  public:
    explicit ReadAhead(ByteInput& source) : source_(source) {
        for (Piece& piece : pieces_) free_.push_back(&piece);
        worker_ = std::thread([this] { fill(); });  // may throw: see readEntryData
    }
    ~ReadAhead() { stop(); }

    std::span<const std::uint8_t> next() override {
        std::unique_lock lock(mutex_);
        if (current_ != nullptr) {
            free_.push_back(std::exchange(current_, nullptr));
            if (fillerWaits_ && free_.size() >= kRefillAt) {
                lock.unlock();
                fillerWakes_.notify_one();
                lock.lock();
            }
        }
        readerWaits_ = true;
        readerWakes_.wait(lock, [&] { return !ready_.empty() || ended_; });
        readerWaits_ = false;
        if (ready_.empty()) {
            failed_ = endFailed_;
            return {};
        }
        current_ = ready_.front();
        ready_.pop_front();
        failed_ = current_->failed;
        return {current_->bytes.data(), current_->bytes.size()};
    }
    std::uint64_t size() const override { return source_.size(); }
    // As the source said after the last piece handed out (pieces read ahead but never asked
    // for do not count, as they would not have been read).
    bool failed() const override {
        std::lock_guard lock(mutex_);
        return failed_;
    }
    // Ends the reading (a decoder may stop before the end) and waits for the other thread.
    void stop() {
        if (!worker_.joinable()) return;
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        fillerWakes_.notify_one();
        worker_.join();
    }

  private:
    struct Piece {
        std::vector<std::uint8_t> bytes;
        bool failed = false;  // the source's failed() after this piece
    };
    static constexpr std::size_t kPieces = 8;
    static constexpr std::size_t kRefillAt = kPieces / 2;

    void fill() {
        std::unique_lock lock(mutex_);
        while (true) {
            if (free_.empty()) {
                fillerWaits_ = true;
                fillerWakes_.wait(lock, [&] { return free_.size() >= kRefillAt || stopping_; });
                fillerWaits_ = false;
            }
            if (stopping_) break;
            Piece* piece = free_.front();
            free_.pop_front();
            lock.unlock();
            bool more = false;
            try {
                const auto bytes = source_.next();
                piece->bytes.assign(bytes.begin(), bytes.end());
                piece->failed = source_.failed();
                more = !bytes.empty();
            } catch (const std::bad_alloc&) {
                piece->failed = true;  // ends the stream as a failed read would
            }
            lock.lock();
            if (!more) {
                endFailed_ = piece->failed;
                break;
            }
            ready_.push_back(piece);
            if (readerWaits_) {
                lock.unlock();
                readerWakes_.notify_one();
                lock.lock();
            }
        }
        ended_ = true;
        lock.unlock();
        readerWakes_.notify_one();
    }

    ByteInput& source_;
    std::array<Piece, kPieces> pieces_;
    Piece* current_ = nullptr;  // the decoder's
    mutable std::mutex mutex_;
    std::condition_variable readerWakes_, fillerWakes_;
    std::deque<Piece*> free_, ready_;
    bool ended_ = false, stopping_ = false;
    bool failed_ = false, endFailed_ = false;
    bool readerWaits_ = false, fillerWaits_ = false;
    std::thread worker_;
};

class CrcSink final : public OutputSink {
  public:
    Status write(std::span<const std::uint8_t> data) override {
        crc = crc16(data, crc);
        return {};
    }
    std::uint16_t crc = 0;
};

// The reading of an -lh2- stream that its CRC confirms: the usual one unless the two differ, it
// fails, and the other passes (a trial decode, only for streams with an early match).
Lh2Reading lh2Reading(const ArchiveReader& reader, const Entry& entry) {
    auto trial = [&](Lh2Reading reading, bool* differ) {
        CrcSink sink;
        const auto packed = reader.packedData(entry);
        const Status st = decodeLh2(*packed, entry.originalSize, sink, reading, differ);
        return st && !packed->failed() ? std::optional<std::uint16_t>(sink.crc) : std::nullopt;
    };
    bool differ = false;
    if (!trial(Lh2Reading::CountLoneLeaf, &differ) || !differ) return Lh2Reading::CountLoneLeaf;
    if (trial(Lh2Reading::CountLoneLeaf, nullptr) == entry.crc) return Lh2Reading::CountLoneLeaf;
    return trial(Lh2Reading::Uncounted, nullptr) == entry.crc ? Lh2Reading::Uncounted
                                                              : Lh2Reading::CountLoneLeaf;
}

// Smaller entries are not worth a thread.
constexpr std::uint64_t kSecondThreadFrom = 1u << 20;

}  // namespace

Status readEntryData(const ArchiveReader& reader, const Entry& entry, OutputSink& sink,
                     const ByteProgress& progress, bool secondThread, PackedWindow* window) {
    if (entry.isDirectory || entry.isSymlink) return {};
    // With a second thread: decoder -> counting -> handoff | CRC -> sink.
    const ByteProgress none;
    CheckingSink checked(sink, none);
    std::optional<Handoff> handoff;
    if (secondThread && entry.originalSize >= kSecondThreadFrom) {
        try {
            handoff.emplace(checked);
        } catch (const std::system_error&) {
            // No thread to be had: all on this one.
        }
    }
    CheckingSink counting(handoff ? static_cast<OutputSink&>(*handoff) : sink, progress, !handoff);
    const auto file = window ? window->packedData(reader, entry) : reader.packedData(entry);
    // With the second thread, a third reads ahead.
    std::optional<ReadAhead> ahead;
    if (handoff) {
        try {
            ahead.emplace(*file);
        } catch (const std::system_error&) {
        }
    }
    ByteInput& packed = ahead ? static_cast<ByteInput&>(*ahead) : *file;
    // -lh2-: the stored CRC picks one of its two readings first (a trial decode).
    const Status decoded =
        entry.method == Method::Lh2 && entry.hasCrc
            ? decodeLh2(packed, entry.originalSize, counting, lh2Reading(reader, entry))
            : decode(entry.method, packed, entry.originalSize, counting);
    if (ahead) ahead->stop();
    const Status written = handoff ? handoff->finish(decoded.ok()) : Status{};
    // Less than the header promised: the file was shortened since it was opened.
    if (packed.failed()) return Error::Truncated;
    if (!decoded) return decoded;
    if (!written) return written;
    if (counting.produced() != entry.originalSize) return Error::BadData;
    const std::uint16_t crc = handoff ? checked.crc() : counting.crc();
    if (entry.hasCrc && crc != entry.crc) return Error::CrcMismatch;
    return {};
}

}  // namespace lha
