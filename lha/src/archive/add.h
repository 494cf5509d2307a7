// The inputs of "a": which files and folders to store, and under which names (their bytes are
// read piece by piece as they are written: archive/entry_batch.h).
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "archive/entry_batch.h"
#include "common/error.h"

namespace lha {

// The path an input is stored under: '/'-separated, with empty, "." and ".." components and any
// leading '/' dropped ("/a/./b/../c" -> "a/b/c"). May be empty ("." or "/").
std::string storedPathOf(const std::string& givenPath);

// One of these per file of a tree: only what the header and the read need of the file's status,
// and what only some items have (a link's target, a file-system path of other bytes than the
// stored path's) apart, where it takes no room in the others.
struct AddItem {
    // Exact CP932 text (lha/codepage.h), for the header; changed by setStoredPath().
    std::string storedPath;
    std::int64_t mtime = 0;
    std::uint64_t size = 0;  // a regular file's, when planned
    std::uint32_t mode = 0;  // st_mode, of the link itself for a link
    bool isFolder = false;
    // A symbolic link met inside a folder, stored as a link entry to this exact CP932 target;
    // empty for any other item.
    const std::string& linkTarget() const;
    void setLinkTarget(std::string target);
    bool isLink() const { return !linkTarget().empty(); }
    // UTF-8, for the file system: most often the stored path's very bytes (ASCII names named
    // by a relative path), kept once then.
    const std::string& fsPath() const;
    void setFsPath(const std::string& path);
    // Stores the item under `path`; its file-system path stays.
    void setStoredPath(std::string path);

  private:
    struct Rare {
        std::string fsPath;  // empty: the stored path's bytes
        std::string linkTarget;
    };
    Rare& rare();
    std::unique_ptr<Rare> rare_;  // none: both empty
};

// Every entry an add will write, in order, each stored path once.
struct AddPlan {
    // A deque: a tree's items never move, and no block of them all is copied to a twice larger
    // one as they come (nor stays behind, free, in the heap).
    std::deque<AddItem> items;
    // Whether an item is stored under exactly `storedPath`.
    bool stores(std::string_view storedPath) const;
    // items' indexes + 1 by the hash of their stored path (0: free), open addressing, never
    // more than half full: a few bytes per item where a set of the paths' copies took a hundred.
    std::vector<std::uint32_t> byStoredPath;
    // The archive itself is never added (it may sit inside a folder being added).
    dev_t archiveDev = 0;
    ino_t archiveIno = 0;
    bool archiveExists = false;
    // Lines about inputs that were left out ("PATH: symbolic link skipped").
    std::vector<std::string> skipped;
    // Lines about names that cannot be stored (control characters, a backslash, invalid
    // UTF-8): left out, the rest is added, and the add reports result 12.
    std::vector<std::string> leftOut;
};

// Adds one input (a CP932 path as the command named it, resolved with systemPathFromCp932;
// folders with everything below them) to `plan`, each name stored exactly as the file system
// has it. Fails with Error::Io for what cannot be read, Error::NameEncoding or Error::Ambiguous
// for a path that does not resolve and Error::BadRequest for an input that cannot be stored
// (the archive itself).
std::optional<Failure> planInput(AddPlan& plan, const std::string& input);

// A planned item as the batch writer takes it: views of the item's text, valid while it lives.
EntryToWrite entryToWrite(const AddItem& item);

}  // namespace lha
