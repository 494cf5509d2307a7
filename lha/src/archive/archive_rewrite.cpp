// Lock, read, write beside, check, replace: see archive_rewrite.h.
#include "archive/archive_rewrite.h"

#include <fcntl.h>
#include <unistd.h>

#include <cassert>

#include "archive/archive_writer.h"

namespace lha {
namespace {

// How often a new archive takes its turn on one that appeared meanwhile before it gives up:
// each turn waits for a writer that holds the lock, so more happen only while programs without
// the lock keep creating and removing the archive.
constexpr int kTurns = 4;

RewriteStatus failed(RewriteStep step, Error error) {
    return RewriteFailure{step, error};
}

}  // namespace

bool isEmptyArchive(int fd) {
    std::uint8_t bytes[2] = {1, 1};
    return ::pread(fd, bytes, sizeof bytes, 0) == 1 && bytes[0] == 0;
}

ArchiveRewrite ArchiveRewrite::intoNewFile(std::string path, std::string target,
                                           unsigned newFileMode) {
    ArchiveRewrite rewrite(std::move(path));
    rewrite.target_ = std::move(target);
    rewrite.newFileMode_ = newFileMode;
    return rewrite;
}

RewriteStatus ArchiveRewrite::begin(Need need) {
    if (auto f = lock()) return f;
    return read(need);
}

RewriteStatus ArchiveRewrite::lock() {
    if (!target_.empty()) return std::nullopt;
    auto lock = ArchiveLock::acquire(path_, kLockWait, keepWaiting_);
    if (!lock) return failed(RewriteStep::Lock, lock.error());
    lock_.emplace(std::move(*lock));
    info_ = lock_->info();
    return std::nullopt;
}

RewriteStatus ArchiveRewrite::read(Need need) {
    if (!target_.empty()) {
        auto opened = ArchiveReader::open(path_);
        if (!opened) return failed(RewriteStep::Open, opened.error());
        if (auto s = opened->walkStatus(); !s) return failed(RewriteStep::Damaged, s.error());
        reader_.emplace(std::move(*opened));
        return std::nullopt;
    }
    // Locked first: the entry table read here is the one of the file this rewrite replaces.
    assert(lock_);
    return readLocked(need);
}

RewriteStatus ArchiveRewrite::readLocked(Need need) {
    reader_.reset();
    frame_ = {};
    info_ = lock_->info();
    if (need == Need::Nothing) return std::nullopt;
    if (!lock_->exists()) {
        if (need == Need::Archive) return failed(RewriteStep::Open, Error::Io);
        return std::nullopt;
    }
    // An empty file, or a lone end marker, holds nothing to keep: "a" may write a first entry.
    if (need == Need::ArchiveOrNone && (info_.st_size == 0 || isEmptyArchive(lock_->fd())))
        return std::nullopt;
    // Read through the locked descriptor, never by name: that is the file the lock protects.
    auto opened = ArchiveReader::open(UniqueFd(::fcntl(lock_->fd(), F_DUPFD_CLOEXEC, 0)));
    if (!opened) return failed(RewriteStep::Open, opened.error());
    // Rewriting a damaged archive would silently drop whatever follows the damage.
    if (auto s = opened->walkStatus(); !s) return failed(RewriteStep::Damaged, s.error());
    reader_.emplace(std::move(*opened));
    if (frameFor_) frame_ = frameFor_(*reader_);
    return std::nullopt;
}

RewriteStatus ArchiveRewrite::start() {
    auto out = target_.empty()
                   ? AtomicFile::create(path_)
                   : AtomicFile::create(target_, newFileMode_, AtomicFile::Link::Replace);
    if (!out) return failed(RewriteStep::Create, out.error());
    out_.emplace(std::move(*out));
    if (frame_.begin)
        if (auto s = frame_.begin(*out_); !s) return failed(RewriteStep::Write, s.error());
    newFrom_ = out_->size();
    return std::nullopt;
}

RewriteStatus ArchiveRewrite::copyKept(const std::vector<bool>& keep,
                                       const ByteProgress& progress) {
    if (reader_) {
        if (auto s =
                copyKeptEntries(*out_, reader_->fd(), *reader_, keep, frame_.keepStub, progress);
            !s)
            return failed(RewriteStep::Write, s.error());
    }
    newFrom_ = out_->size();
    return std::nullopt;
}

std::uint64_t ArchiveRewrite::keptBytes(const std::vector<bool>& keep) const {
    return reader_ ? lha::keptBytes(*reader_, keep, frame_.keepStub) : 0;
}

RewriteStatus ArchiveRewrite::commit(const KeepEntry& keep) {
    if (!target_.empty()) {
        if (auto s = out_->commit(); !s) return failed(RewriteStep::Replace, s.error());
        return std::nullopt;
    }
    if (auto f = finish()) return f;
    return replace(keep);
}

RewriteStatus ArchiveRewrite::finish() {
    newTo_ = out_->size();
    if (auto s = writeEndMarker(*out_); !s) return failed(RewriteStep::Write, s.error());
    if (frame_.end)
        if (auto s = frame_.end(*out_); !s) return failed(RewriteStep::Write, s.error());
    return std::nullopt;
}

RewriteStatus ArchiveRewrite::replace(const KeepEntry& keep) {
    for (int turn = 0;; ++turn) {
        // Only a new archive may find its name taken: an existing one is ours while we hold
        // its lock, so a change there is a program's without the lock, and busy.
        const bool mayTakeTurn = !lock_->exists() && keep && turn < kTurns;
        if (lock_->unchanged()) {
            // A new archive must still be new at the rename: another writer may make one.
            const Status s = out_->commit(lock_->exists());
            if (s) return std::nullopt;
            if (s.error() != Error::Busy || !mayTakeTurn)
                return failed(RewriteStep::Replace, s.error());
        } else if (!mayTakeTurn) {
            return failed(RewriteStep::Replace, Error::Busy);
        }
        if (auto f = takeTurnOnNewcomer(keep)) return f;
    }
}

RewriteStatus ArchiveRewrite::takeTurnOnNewcomer(const KeepEntry& keep) {
    // Wait for the lock on the file the name leads to now (its writer may still hold it).
    auto lock = ArchiveLock::acquire(path_, kLockWait, keepWaiting_);
    if (!lock) return failed(RewriteStep::Lock, lock.error());
    lock_.emplace(std::move(*lock));
    if (auto f = readLocked(Need::ArchiveOrNone)) return f;

    // The new version again, on that archive: its entries that `keep` leaves, then the entries
    // this rewrite wrote, copied from the first version (an entry holds no offsets).
    std::optional<AtomicFile> first(std::move(out_));
    out_.reset();
    const std::uint64_t from = newFrom_, to = newTo_;
    if (auto f = start()) return f;
    if (reader_) {
        std::vector<bool> kept;
        kept.reserve(reader_->entries().size());
        for (const auto& e : reader_->entries()) kept.push_back(keep(e));
        if (auto f = copyKept(kept)) return f;
    }
    if (auto s = out_->copyFrom(*first, from, to - from); !s)
        return failed(RewriteStep::Write, s.error());
    return finish();
}

}  // namespace lha
