// Writing entries below a destination folder, safely: folders are opened one component at a
// time without following symlinks, each file goes through a temporary file in its folder that
// is renamed into place only after its CRC matched, and symlinks are made last, each only when
// its target, followed on the real file system, stays inside the destination.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "archive/entry_data.h"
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

class Extractor {
  public:
    // Opens (creating it and its parents when missing) the destination folder, a UTF-8
    // file-system path; "" is the current folder.
    static Result<Extractor> open(const std::string& destination, ExtractOptions options);

    // Extracts one entry. Errors: UnsafeName (refused path, symlink in the way, link target
    // outside), NameEncoding, Io, and the decoding errors of readEntryData.
    Result<ExtractOutcome> extract(const ArchiveReader& reader, const Entry& entry,
                                   const ByteProgress& progress = {});

    // Makes the deferred symlinks, reporting each one's outcome to `report`, then applies the
    // deferred modes and times of directory entries (after their contents).
    using LinkReport = std::function<void(const Entry&, const Result<ExtractOutcome>&)>;
    Status finish(const LinkReport& report);

  private:
    // The folder of the first `count` components, opened (and created) one component at a
    // time. The descriptor is borrowed: it stays valid until the next call.
    Result<int> openFolder(const std::vector<std::string>& components, std::size_t count,
                           bool create);
    Result<ExtractOutcome> writeFile(const ArchiveReader& reader, const Entry& entry, int folder,
                                     const std::string& name, const ByteProgress& progress);
    Result<ExtractOutcome> writeSymlink(const Entry& entry,
                                        const std::vector<std::string>& components);
    // Refuses (Error::UnsafeName) a target that leads out of the destination from the folder
    // `linkFolder`, or that passes through a symlink not made by this extraction.
    Status checkLinkTarget(const std::vector<std::string>& linkFolder, const std::string& target);
    void removeStaleOnce(int folder, const std::vector<std::string>& components, std::size_t count);

    struct PendingFolder {
        std::vector<std::string> components;
        std::uint16_t mode = 0;
        bool hasMode = false;
        std::int64_t mtime = 0;
    };

    UniqueFd root_;
    // The folders of the last path walked, one descriptor per level: entries come folder by
    // folder, so most walks reuse all of it.
    std::vector<std::string> openNames_;
    std::vector<UniqueFd> openFolders_;
    ExtractOptions options_;
    std::vector<PendingFolder> pendingFolders_;
    struct PendingLink {
        const Entry* entry;
        std::vector<std::string> components;
    };
    std::vector<PendingLink> pendingLinks_;
    // Where each pending link goes: a later entry of the same path takes its place.
    std::map<std::string, std::size_t> pendingLinkAt_;
    std::set<std::string> linksMade_;       // '/'-joined components of the links made so far
    std::set<std::string> cleanedFolders_;  // folders already rid of stale temporary files
};

}  // namespace lha
