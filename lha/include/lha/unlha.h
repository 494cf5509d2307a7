// The engine's command entry points: command texts in, output text and a result code out.
// Every function exported has C linkage and C types only; C++ also gets, inline on those, the
// string overload of UnLha, the named result codes and the progress callback as a
// std::function. Thread safety: see UnLha. The structured interface (archive handles, entry
// records, streams, writing) is lha/unlha_archive.h, included here for the result codes.
#pragma once

// size_t and int16_t in the global namespace, for C and C++ alike
#include <stddef.h>
#include <stdint.h>

#include "unlha_archive.h"

#ifdef __cplusplus
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#define LHA_NOEXCEPT noexcept
extern "C" {
#else
#define LHA_NOEXCEPT
#endif

// Runs one command text (e.g. "l A.LZH", "x -c A.LZH DIR/ NAME"). Writes at most `size` bytes of
// output text, NUL included, into `output`; a size of 0 (or less) writes nothing. A short buffer
// only cuts the text, it never changes the result. Never throws. When several entries fail, the
// result is the code of the first failure; the output text names every failure and its entry.
// Any thread may call it; calls run one at a time (a second caller waits for the first). A call
// from inside the progress callback returns UNLHA_BAD_COMMAND at once.
// A caller can tell that the text was cut: UnLhaGetOutputLength() gives its whole length.
int16_t UnLha(const char* command, char* output, int16_t size) LHA_NOEXCEPT;

// The same with a size_t buffer size (a buffer of 65536 bytes or more works as it should).
// `*needed` (when not NULL) gets the length of the whole text without its NUL: the text was
// cut when it is `size` or more. Every call runs the command: for the whole text of a command
// that changes files, use UnLhaRun.
int16_t UnLhaEx(const char* command, char* output, size_t size, size_t* needed) LHA_NOEXCEPT;

// The length of the whole output text (without NUL) of the last UnLha or UnLhaEx call made on
// the calling thread, however much of it the buffer held; 0 before the first call.
size_t UnLhaGetOutputLength(void) LHA_NOEXCEPT;

// Runs the command text of `length` bytes and returns its whole output text in `*output`
// (`*size` bytes and a NUL, allocated by the library: free it with UnLhaFreeText). When the
// engine failed inside (result 10 for memory, or 99) the text is empty: none is better than
// one half made.
int16_t UnLhaAllocText(const char* command, size_t length, char** output,
                       size_t* size) LHA_NOEXCEPT;
void UnLhaFreeText(char* text) LHA_NOEXCEPT;

// Mode 1 turns on progress reports to the callback below (and the caller's hourglass); 0 turns
// them off. Returns the previous mode. Any thread may call it at any time.
int16_t UnLhaSetCursorMode(int16_t mode) LHA_NOEXCEPT;

// What a piece of output text is. UNLHA_OUTPUT_TEXT: what the command was asked for (the list,
// the line of each entry extracted, tested, added or deleted). UNLHA_OUTPUT_MESSAGE: the lines
// that name a failure and its entry, or something left alone on purpose (a kept file, a
// skipped link, "cancelled").
enum UnLhaOutputKind { UNLHA_OUTPUT_TEXT = 0, UNLHA_OUTPUT_MESSAGE = 1 };

// Receives output text: `size` bytes of CP932 (not NUL-terminated), one or more whole lines of
// one kind, each ending in a line feed.
typedef void (*UnLhaOutputSink)(void* context, int kind, const char* text, size_t size);

// Runs one command as UnLha does, with the same result, handing its output to `sink` as it is
// made instead of into a buffer: the pieces, joined in order, are exactly UnLha's text, with no
// limit on its length. Each entry's line arrives as soon as the entry is done; a list arrives in
// pieces of about 64 KiB. The sink is called on the calling thread, from inside this call (and
// like the progress callback, it must not run a command itself). A null sink discards the text.
int16_t UnLhaRun(const char* command, UnLhaOutputSink sink, void* context) LHA_NOEXCEPT;

// Removes the temporary files that the commands running in this process are writing (new
// files being extracted, new versions of archives), for a process that is about to end on a
// signal: those commands cannot finish after it. Async-signal-safe; the archives and the files
// already in place are not touched.
void UnLhaRemoveTemporaryFiles(void) LHA_NOEXCEPT;

// How far the running command is (see lha::Progress below for what the figures count).
// `entry_name` is the entry in hand, `entry_name_length` bytes of CP932 (not NUL-terminated);
// valid during the call.
typedef struct UnLhaProgress {
    uint64_t entries_done;
    uint64_t entries_total;
    uint64_t bytes_done;
    uint64_t bytes_total;
    const char* entry_name;
    size_t entry_name_length;
    // Nonzero while "a" or "d" waits for another writer of the archive (see lha::Progress);
    // last, so that a handler built without it reads the fields before it unchanged.
    int waiting;
} UnLhaProgress;

// The progress handler, called while cursor mode is 1 as the C++ callback below is (the same
// thread, the same safe points); returning 0 asks the command to stop. NULL removes it. `user`
// is handed back on every call. It replaces the C++ callback, and that one replaces it.
typedef int (*UnLhaProgressHandler)(const UnLhaProgress* progress, void* user);
void UnLhaSetProgressHandler(UnLhaProgressHandler handler, void* user) LHA_NOEXCEPT;

#ifdef __cplusplus
}  // extern "C"

namespace lha::result {
inline constexpr std::int16_t kOk = UNLHA_OK;
inline constexpr std::int16_t kBadCommand = UNLHA_BAD_COMMAND;
inline constexpr std::int16_t kCannotOpen = UNLHA_CANNOT_OPEN;
inline constexpr std::int16_t kNotArchive = UNLHA_NOT_ARCHIVE;
inline constexpr std::int16_t kNoMatch = UNLHA_NO_MATCH;
inline constexpr std::int16_t kCrcError = UNLHA_CRC_ERROR;
inline constexpr std::int16_t kUnsupportedMethod = UNLHA_UNSUPPORTED_METHOD;
inline constexpr std::int16_t kCannotWrite = UNLHA_CANNOT_WRITE;
inline constexpr std::int16_t kUnsafeName = UNLHA_UNSAFE_NAME;
inline constexpr std::int16_t kBrokenArchive = UNLHA_BROKEN_ARCHIVE;
inline constexpr std::int16_t kLimitExceeded = UNLHA_LIMIT_EXCEEDED;
inline constexpr std::int16_t kAmbiguousName = UNLHA_AMBIGUOUS_NAME;
inline constexpr std::int16_t kNameEncoding = UNLHA_NAME_ENCODING;
inline constexpr std::int16_t kArchiveBusy = UNLHA_ARCHIVE_BUSY;
inline constexpr std::int16_t kCancelled = UNLHA_CANCELLED;
inline constexpr std::int16_t kInternal = UNLHA_INTERNAL;
}  // namespace lha::result

// The same as the C form, returning the whole output text however long it is.
inline std::int16_t UnLha(std::string_view command, std::string& output) noexcept {
    char* text = nullptr;
    size_t size = 0;
    const std::int16_t code = UnLhaAllocText(command.data(), command.size(), &text, &size);
    try {
        output.assign(text ? text : "", size);
    } catch (...) {
        output.clear();
        UnLhaFreeText(text);
        return lha::result::kLimitExceeded;
    }
    UnLhaFreeText(text);
    return code;
}

namespace lha {
// How far the running command is. The entries and bytes are those of this one command: for
// "x", "e", "t" and "a" the entries it handles and their uncompressed bytes; for "d" the
// entries it deletes and the bytes of the archive it copies; for "s" the archive's entries and
// bytes; for "l" the entries listed (no bytes).
struct Progress {
    std::uint64_t entriesDone = 0;
    std::uint64_t entriesTotal = 0;
    std::uint64_t bytesDone = 0;
    std::uint64_t bytesTotal = 0;
    std::string_view entryName;  // the entry in hand (stored path, CP932); valid during the call
    // "a" and "d" wait (up to 5 seconds, then result 13) while another writer holds the
    // archive: reports come about every 50 ms meanwhile, with this set and nothing done yet.
    bool waiting = false;
};

// The progress callback, called while cursor mode is 1: at the start and the end of a command
// and in between at least every 4 MiB, every 256 entries or every 50 ms, whichever comes first.
//
// Thread: it is called only on the thread that called UnLha, from inside that call, never from
// a thread of the engine's own, and with no engine lock held that it could need; so it may
// update a window and run its event loop. (A call of UnLha from inside it returns
// UNLHA_BAD_COMMAND.)
//
// Cancelling: returning false asks the command to stop at its next safe point; it then returns
// UNLHA_CANCELLED and its output ends with the line "cancelled". Safe points are: between
// entries and inside an entry's data while extracting or testing ("x", "e", "t": the file being
// written is discarded with its temporary file, files already extracted stay, no later entry
// is started; on several threads the entries they are writing stop the same way, and those
// they had finished stay and are reported as extracted); between entries while adding ("a") and
// between pieces of the copy while deleting
// ("d") or making a self-extractor ("s"): these rewrites are abandoned and leave the archive
// (or the existing program file) byte for byte as it was; and while "a" or "d" waits for
// another writer, which changes nothing. "l" is not stopped. Once asked, the
// command stops even if the callback later returns true; a command that finished before it
// could stop returns its own result. An exception from the callback counts as true.
using ProgressCallback = std::function<bool(const Progress&)>;

namespace detail {
struct ProgressCallbackSlot {
    std::mutex mutex;
    ProgressCallback callback;
};
inline ProgressCallbackSlot& progressCallbackSlot() {
    static ProgressCallbackSlot slot;
    return slot;
}
inline int callProgressCallback(const UnLhaProgress* p, void*) noexcept {
    try {
        ProgressCallback callback;
        {
            std::lock_guard lock(progressCallbackSlot().mutex);
            callback = progressCallbackSlot().callback;
        }
        // Called with no lock held: the callback may run an event loop.
        const Progress progress{p->entries_done,
                                p->entries_total,
                                p->bytes_done,
                                p->bytes_total,
                                std::string_view(p->entry_name, p->entry_name_length),
                                p->waiting != 0};
        return !callback || callback(progress) ? 1 : 0;
    } catch (...) {
        return 1;  // a failing callback must not stop the command
    }
}
}  // namespace detail

inline void UnLhaSetProgressCallback(ProgressCallback callback) noexcept {
    try {
        auto& slot = detail::progressCallbackSlot();
        std::lock_guard lock(slot.mutex);
        slot.callback = std::move(callback);
        UnLhaSetProgressHandler(slot.callback ? detail::callProgressCallback : nullptr, nullptr);
    } catch (...) {
    }
}
}  // namespace lha
#endif  // __cplusplus

#undef LHA_NOEXCEPT
