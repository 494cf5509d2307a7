// Writing entries below a destination folder, safely: folders are opened one component at a
// time without following symlinks, each file is written unnamed (or under a temporary name) in
// its folder and named only after its CRC matched, and symlinks are made last, each only when
// its target, followed on the real file system, stays inside the destination.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "archive/archive_reader.h"
#include "archive/atomic_file.h"
#include "archive/entry_data.h"
#include "archive/path_hash.h"
#include "archive/unique_fd.h"
#include "common/error.h"

namespace lha {

struct ExtractOptions {
    bool overwrite = false;      // replace existing files ("-c")
    bool keepFolders = true;     // false: every file lands directly in the destination ("e")
    bool keepMacBinary = false;  // write MacLHA's wrapped data whole, not just the data fork
};

enum class ExtractOutcome {
    Written,
    SkippedExisting,  // a file of that name exists and overwrite is off
    SkippedFolder,    // a directory entry when folders are not kept
    Deferred,         // a symlink: made by finish(), which reports it
};

// What the threads of one extraction learnt about folders below the destination: each folder
// made or opened so far, by the hash of its path (its '/'-joined components: memory follows the
// paths' length, not their length times their depth), and whether it is known free of stale
// temporary files (made by this extraction, or cleaned). A folder known to exist is opened, not
// made again: mkdirat on an existing folder takes its parent's lock, on which threads making
// files and folders there then wait. A hash two folders share costs a call (a folder opened
// that is not there yet is made), or leaves a stale temporary file of ours in place.
struct FolderLedger {
    // Beyond this many folders (a few MB) the rest are made first and cleaned once per thread:
    // a hostile archive's deep paths make folders by the million from little input.
    static constexpr std::size_t kMostFolders = std::size_t{1} << 17;
    std::mutex mutex;
    std::unordered_map<std::uint64_t, bool> clean;

    // Notes the folder of `hash`, known free of stale temporary files if `isClean`; returns
    // whether it was known free before. Past kMostFolders nothing new is noted.
    bool note(std::uint64_t hash, bool isClean) {
        const std::lock_guard lock(mutex);
        if (auto at = clean.find(hash); at != clean.end())
            return std::exchange(at->second, at->second || isClean);
        if (clean.size() < kMostFolders) clean.emplace(hash, isClean);
        return false;
    }
};

// The folders of the last path walked, with a descriptor for each of its deepest kOpenLevels
// levels: entries come folder by folder, so most walks reuse all of it, and a deep path does not
// take a descriptor per level (threads each have a cache). One per thread.
class FolderCache {
  public:
    FolderCache(int root, FolderLedger* ledger) : root_(root), ledger_(ledger) {}
    // The folder of the first `count` components, opened (and created) one component at a
    // time without following symlinks. The descriptor is borrowed: it stays valid until the
    // next call.
    Result<int> open(const std::vector<std::string>& components, std::size_t count, bool create);
    // The folder last opened (of `count` components; 0: the destination): rids it of stale
    // temporary files of ours unless this extraction knows it free of them already.
    void cleanOnce(std::size_t count);

  private:
    struct Opened {
        int fd = -1;
        bool made = false;  // by this call
    };
    // The folder at `level` of `components`, below `parent`: opened, or made and opened.
    Result<Opened> openLevel(int parent, const std::string& name, std::uint64_t hash, bool create);

    static constexpr std::size_t kOpenLevels = 16;
    int root_;
    FolderLedger* ledger_;
    std::vector<std::string> names_;
    std::vector<UniqueFd> folders_;
    // Per folder of the path (the destination first): known free of stale temporary files, and
    // the hash of its path.
    std::vector<bool> clean_ = {false};
    std::vector<std::uint64_t> hashes_ = {PathHash().value()};
};

// What a thread of an extraction keeps from one entry to the next. One per thread.
struct ExtractThread {
    FolderCache folders;
    PackedWindow packed;
};

// How the entries of one extraction are shared among threads. Entries are taken in runs of
// consecutive ones, each run's files in one folder and all of that folder's files unless they
// are large (threads that create files in the same folder mostly wait for each other); a run
// goes to one thread. Some entries are made on the
// calling thread when their turn comes, after everything before them: directories and links
// (cheap, and their bookkeeping is in archive order), entries whose path an earlier entry
// already has (the earlier one decides whether the later one overwrites or is kept), and those
// passed as null (handled by the caller).
struct ExtractPlan {
    std::vector<std::size_t>
        runStarts;  // run k is [runStarts[k], runStarts[k + 1]), the last to the end
    std::vector<bool> onCallingThread;  // per entry
    // False when one entry's file stands where another needs a folder: which of them fails
    // would depend on timing, so such an archive is extracted on one thread.
    bool parallel = true;
    std::size_t runs() const { return runStarts.size(); }
    std::size_t runEnd(std::size_t k, std::size_t entries) const {
        return k + 1 < runStarts.size() ? runStarts[k + 1] : entries;
    }
};

class Extractor {
  public:
    // Opens (creating it and its parents when missing) the destination folder, a UTF-8
    // file-system path; "" is the current folder.
    static Result<Extractor> open(const std::string& destination, ExtractOptions options);

    // Shares `entries` (in archive order; null: left to the caller, in order) among threads.
    ExtractPlan plan(const std::vector<const Entry*>& entries) const;

    // Extracts one entry, on the calling thread, in archive order. Errors: UnsafeName (refused
    // path, symlink in the way, link target outside), NameEncoding, Io, and the decoding errors
    // of readEntryData.
    Result<ExtractOutcome> extract(const ArchiveReader& reader, const Entry& entry,
                                   const ByteProgress& progress = {});

    // The same for an entry that plan() leaves to other threads, on any thread with its own
    // `thread` (from threadState()); entries of different runs may be extracted at once.
    Result<ExtractOutcome> extractFile(ExtractThread& thread, const ArchiveReader& reader,
                                       const Entry& entry, const ByteProgress& progress);
    ExtractThread threadState() const { return {folderCache(), {}}; }
    // Makes the folder of a file that plan() leaves to threads, ahead of its run, with `thread`
    // (its own): what fails is left for the run to meet and report.
    void makeFolderOf(ExtractThread& thread, const Entry& entry) const;

    // Whether a large file's CRC and writing run on a second thread beside its decoding (and a
    // third reads ahead): for when some threads would otherwise be idle.
    void useSecondThread(bool on) { secondThread_ = on; }

    // Makes the deferred symlinks, reporting each one's outcome to `report`, then applies the
    // deferred modes and times of directory entries (after their contents). Calling thread.
    using LinkReport = std::function<void(const Entry&, const Result<ExtractOutcome>&)>;
    Status finish(const LinkReport& report);

  private:
    FolderCache folderCache() const { return FolderCache(root_.get(), ledger_.get()); }
    Result<ExtractOutcome> writeFile(const ArchiveReader& reader, const Entry& entry, int folder,
                                     const std::string& name, PackedWindow& packed,
                                     const ByteProgress& progress);
    Result<ExtractOutcome> writeSymlink(const Entry& entry,
                                        const std::vector<std::string>& components);
    // Refuses (Error::UnsafeName) a target that leads out of the destination from the folder
    // `linkFolder`, or that passes through a symlink not made by this extraction.
    Status checkLinkTarget(const std::vector<std::string>& linkFolder, const std::string& target);
    // The entry's components below the destination (only the name when folders are not kept).
    Result<std::vector<std::string>> targetComponents(const Entry& entry) const;

    struct PendingFolder {
        std::vector<std::string> components;
        std::uint16_t mode = 0;
        bool hasMode = false;
        std::int64_t mtime = 0;
    };
    UniqueFd root_;
    // Behind a pointer, so that the caches keep it when the extractor moves.
    std::unique_ptr<FolderLedger> ledger_ = std::make_unique<FolderLedger>();
    FolderCache folders_{-1, nullptr};  // the calling thread's
    PackedWindow packed_;
    ExtractOptions options_;
    bool secondThread_ = false;
    const mode_t umask_ = currentUmask();  // as the command starts
    std::vector<PendingFolder> pendingFolders_;
    struct PendingLink {
        const Entry* entry;
        std::vector<std::string> components;
    };
    std::vector<PendingLink> pendingLinks_;
    // Where each pending link goes: a later entry of the same path takes its place.
    std::map<std::string, std::size_t> pendingLinkAt_;
    std::set<std::string> linksMade_;  // '/'-joined components of the links made so far
};

}  // namespace lha
