// One change of an archive on disk, the way every writer ("a", "d", "s") makes it:
//   begin()     take the writers' lock (archive_lock.h), then read the entry table through the
//               locked descriptor; a damaged archive goes no further;
//   start()     open the new version beside its target (atomic_file.h);
//   copyKept()  copy the kept entries from that same descriptor; the caller appends new ones
//               to out();
//   commit()    end the archive, check that the name still leads to the file that was read and
//               put the new version in its place.
// Dropped before commit(), or after a failed step, it leaves every file as it was.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "archive/archive_lock.h"
#include "archive/archive_reader.h"
#include "archive/atomic_file.h"
#include "archive/entry_data.h"
#include "common/error.h"
#include "header/entry.h"

namespace lha {

// The steps a rewrite can fail in, for the caller's words.
enum class RewriteStep {
    Lock,     // the writers' lock: Busy (held all along), NotRegular, Io
    Open,     // the archive's entry table: the errors of ArchiveReader::open
    Damaged,  // its walk stopped at damage (the error of walkStatus()): rewriting would drop the
              // rest
    Create,   // the new version's temporary file: Io, NotRegular, ReadOnly
    Write,    // writing the new version: Io, Cancelled, ...
    Replace,  // putting it in place: Busy (changed by a program that takes no lock), Io
};

struct RewriteFailure {
    RewriteStep step;
    Error error;
};
using RewriteStatus = std::optional<RewriteFailure>;  // nullopt: the step succeeded

// How a rewrite frames its entries. A plain archive is its entries and the end marker; the
// layer that makes programs of a stub and an archive (sfx/sfx_rewrite.h) frames its own
// programs anew, so that they keep working.
struct RewriteFrame {
    bool keepStub = true;  // copy the bytes in front of the first header (someone's program)
    Status (*begin)(AtomicFile&) = nullptr;
    Status (*end)(AtomicFile&) = nullptr;  // after the end marker
};
using FrameFor = RewriteFrame (*)(const ArchiveReader&);

// A lone end marker: what deleting every entry leaves behind (`fd`: the open archive).
bool isEmptyArchive(int fd);

// Whether an entry of the archive stays in the new version.
using KeepEntry = std::function<bool(const Entry&)>;

class ArchiveRewrite {
  public:
    enum class Need {
        Archive,        // the archive must exist and be one ("d")
        ArchiveOrNone,  // it may be missing or hold nothing (0 bytes, a lone end marker): "a"
        Nothing,        // its entries are not read: the new version replaces whatever it holds
    };

    // A rewrite of the archive at `path` (a system path; a symlink names the file it leads to).
    // `frameFor` tells how an existing archive is framed (none: plainly).
    explicit ArchiveRewrite(std::string path, FrameFor frameFor = nullptr)
        : path_(std::move(path)), frameFor_(frameFor) {}

    // A new file at `target` made from the archive at `path` ("s"): the archive is read, not
    // locked, since it is not replaced (and our writers replace it rather than change it, so
    // the descriptor read holds one version). A symlink at `target` is replaced, never written
    // through; `newFileMode` is the file's mode (the umask applies).
    static ArchiveRewrite intoNewFile(std::string path, std::string target, unsigned newFileMode);

    ArchiveRewrite(ArchiveRewrite&&) noexcept = default;
    ArchiveRewrite& operator=(ArchiveRewrite&&) = delete;

    // lock() and then read(). A failure names its step: Lock, Open (a missing archive that
    // `need` requires is Open/Io), Damaged.
    [[nodiscard]] RewriteStatus begin(Need need = Need::Archive);
    // The two halves, for a caller that checks the locked file before reading it: the lock
    // (nothing for intoNewFile), then the entry table through the locked descriptor.
    [[nodiscard]] RewriteStatus lock();
    // Asked between tries while another writer holds the lock; false gives up (Lock/Cancelled).
    void whileWaiting(std::function<bool()> keepWaiting) { keepWaiting_ = std::move(keepWaiting); }
    [[nodiscard]] RewriteStatus read(Need need = Need::Archive);

    // After begin(): whether the archive existed, and its entries (null for one that holds
    // none, which ArchiveOrNone allows).
    bool archiveExists() const { return lock_ ? lock_->exists() : reader_.has_value(); }
    const struct stat& archiveInfo() const { return info_; }
    const ArchiveReader* reader() const { return reader_ ? &*reader_ : nullptr; }
    // How the archive read is framed (plainly for a new or empty one).
    const RewriteFrame& frame() const { return frame_; }

    // Opens the new version (Create) and writes the start of its frame (Write).
    [[nodiscard]] RewriteStatus start();
    AtomicFile& out() { return *out_; }

    // Copies the entries whose `keep` flag is set from the locked descriptor (Write; Cancelled
    // when `progress` asks to stop), the stub in front of them where the frame keeps it.
    [[nodiscard]] RewriteStatus copyKept(const std::vector<bool>& keep,
                                         const ByteProgress& progress = {});
    // The bytes copyKept() copies for `keep`.
    std::uint64_t keptBytes(const std::vector<bool>& keep) const;

    // Ends the archive (Write) and puts it in place (Replace; Busy when the archive changed). An
    // archive that another writer created while this one made it new is the ordinary case of
    // taking turns: with `keep` given, this rewrite waits for the lock on that file and adds what
    // it wrote to the entries of it that `keep` leaves (Lock, Open, Damaged for that file);
    // without it, that is Replace/Busy too.
    [[nodiscard]] RewriteStatus commit(const KeepEntry& keep = {});

  private:
    RewriteStatus readLocked(Need need);
    RewriteStatus finish();
    RewriteStatus replace(const KeepEntry& keep);
    RewriteStatus takeTurnOnNewcomer(const KeepEntry& keep);

    std::string path_;
    std::function<bool()> keepWaiting_;
    FrameFor frameFor_ = nullptr;
    // intoNewFile(): the file written, and its mode; empty for a rewrite in place.
    std::string target_;
    unsigned newFileMode_ = 0666;

    std::optional<ArchiveLock> lock_;
    struct stat info_ {};
    std::optional<ArchiveReader> reader_;
    RewriteFrame frame_;
    std::optional<AtomicFile> out_;
    // Where the entries this rewrite adds start and end in out_ (they come after the kept ones).
    std::uint64_t newFrom_ = 0;
    std::uint64_t newTo_ = 0;
};

}  // namespace lha
