// The inputs of "a": which files and folders to store, and under which names (their bytes are
// read piece by piece as they are written: archive/entry_batch.h).
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "common/error.h"
#include "header/header_writer.h"

namespace lha {

// The path an input is stored under: '/'-separated, with empty, "." and ".." components and any
// leading '/' dropped ("/a/./b/../c" -> "a/b/c"). May be empty ("." or "/").
std::string storedPathOf(const std::string& givenPath);

struct AddItem {
    std::string fsPath;      // UTF-8, for the file system
    std::string storedPath;  // exact CP932 text (lha/codepage.h), for the header
    bool isFolder = false;
    // A symbolic link met inside a folder, stored as a link entry to this exact CP932 target.
    std::string linkTarget;
    struct stat info {};  // of the link itself for a link
    bool isLink() const { return !linkTarget.empty(); }
};

// Every entry an add will write, in order, each stored path once.
struct AddPlan {
    std::vector<AddItem> items;
    std::set<std::string> storedPaths;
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

// The header of a planned item; method, sizes and CRC are the writer's.
NewHeader headerFor(const AddItem& item);

}  // namespace lha
