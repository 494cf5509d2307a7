// The state behind an unlha_archive handle (lha/unlha_archive.h), shared by its reading and
// writing halves.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "archive/archive_reader.h"
#include "codec/encoder.h"
#include "command/command_output.h"
#include "lha/unlha_archive.h"

namespace lha {

// A change waiting for unlha_commit().
struct PendingAdd {
    enum class Kind { Path, Bytes, Folder } kind = Kind::Path;
    std::string fsPath;      // Path: the file or folder to read (UTF-8)
    std::string storedPath;  // exact CP932 text; for Path the name the input itself takes
    std::vector<std::uint8_t> bytes;
    std::int64_t mtime = 0;
    std::uint32_t mode = 0644;  // st_mode with its type bits
    std::uint64_t size = 0;     // bytes to write (a file's size when it was planned)
    EncoderOptions options;
    bool replaced = false;  // a later addition of the same stored path takes its place
};

}  // namespace lha

struct unlha_archive {
    // Shared with the streams opened on it, which may outlive the handle.
    std::shared_ptr<const lha::ArchiveReader> reader;
    std::string shownName;  // the archive in messages (exact CP932 text)
    // An entry's texts as its record gives them.
    struct EntryText {
        std::string name, stored, link;
    };
    // The records handed out and the texts they point into: every record's name, its stored
    // name where that differs and its link target where it has one, each NUL-terminated, back to
    // back in one block (the records point into it once it is whole). A text of its own per
    // record took about 100 bytes more of each.
    std::string recordTexts;
    std::vector<unlha_entry> records;
    int walkResult = UNLHA_OK;

    std::string message;  // UTF-8, for unlha_error_message
    unlha_progress_fn progress = nullptr;
    void* progressUser = nullptr;
    unsigned threads = 0;  // 0: every usable core

    // Writing (unlha_open_write): the archive's path and what it was when its entries were
    // read, to tell at the commit whether another program changed it meanwhile.
    bool writing = false;
    bool startEmpty = false;  // UNLHA_WRITE_NEW
    std::string fsPath;
    bool existed = false;
    struct stat seen {};
    std::vector<lha::PendingAdd> adds;
    // Where each stored path's latest addition is in `adds`: a folder of many files replaces
    // none of its own, and looking each one up in the list was a walk of it per file.
    std::unordered_map<std::string, std::size_t> addAt;
    std::vector<bool> deleted;  // per entry of `reader`

    // Closes whatever the handle holds.
    void reset();
    // Reads the entries of `reader` into records.
    void takeReader(lha::ArchiveReader opened);
    // Sets `message` from the messages of the last output() (failures, entries left alone) and
    // returns `code`.
    int failWithMessages(int code);
    int fail(int code, const std::string& cp932Message);
    int succeed() {
        message.clear();
        return UNLHA_OK;
    }
    // A command output that keeps its messages for the handle (the text the command was asked
    // for goes nowhere) and whose progress goes to this handle's callback.
    lha::CommandOutput output();
    std::string messages;  // CP932, of the last output()
    unsigned threadCount() const;
};

namespace lha {
// A system path (any bytes the system holds, UTF-8 in general) as messages show it: its exact
// CP932 text, or where it is not UTF-8 its display form.
std::string shownPath(const char* path);
}  // namespace lha
