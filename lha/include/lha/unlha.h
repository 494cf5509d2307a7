// The engine's public entry points: command texts in, output text and a result code out.
// C and C++: the two entry points below have C linkage; C++ also gets the string overload of
// UnLha, the named result codes and the progress callback. Thread safety: see UnLha.
#pragma once

// size_t and int16_t in the global namespace, for C and C++ alike
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#define LHA_NOEXCEPT noexcept
extern "C" {
#else
#define LHA_NOEXCEPT
#endif

// Result codes of UnLha. 0 is success; every failure has one of these values.
enum UnLhaResult {
    UNLHA_OK = 0,
    UNLHA_BAD_COMMAND = 1,         // unknown verb, missing argument, bad switch
    UNLHA_CANNOT_OPEN = 2,         // archive (or input file) cannot be opened or read
    UNLHA_NOT_ARCHIVE = 3,         // no LHA header found
    UNLHA_NO_MATCH = 4,            // no entry matched a name
    UNLHA_CRC_ERROR = 5,           // an entry's data failed its CRC-16
    UNLHA_UNSUPPORTED_METHOD = 6,  // method recognised (or not) but not decodable
    UNLHA_CANNOT_WRITE = 7,        // a file or folder could not be written
    UNLHA_UNSAFE_NAME = 8,         // a stored name was refused ("..", drive letter, control bytes)
    UNLHA_BROKEN_ARCHIVE = 9,      // truncated or corrupt header or data
    UNLHA_LIMIT_EXCEEDED = 10,     // a header or size beyond the engine's limits
    UNLHA_AMBIGUOUS_NAME = 11,     // a name selects entries in several folders
    UNLHA_NAME_ENCODING = 12,      // a name cannot be expressed in CP932 / UTF-8
    UNLHA_ARCHIVE_BUSY = 13,       // another writer kept the archive, or changed it meanwhile
    UNLHA_CANCELLED = 14,          // the progress callback asked the command to stop
    UNLHA_INTERNAL = 99            // unexpected failure inside the engine
};

// Runs one command text (e.g. "l A.LZH", "x -c A.LZH DIR/ NAME"). Writes at most `size` bytes of
// output text, NUL included, into `output`; a size of 0 (or less) writes nothing. A short buffer
// only cuts the text, it never changes the result. Never throws. When several entries fail, the
// result is the code of the first failure; the output text names every failure and its entry.
// Any thread may call it; calls run one at a time (a second caller waits for the first). A call
// from inside the progress callback returns UNLHA_BAD_COMMAND at once.
int16_t UnLha(const char* command, char* output, int16_t size) LHA_NOEXCEPT;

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
std::int16_t UnLha(std::string_view command, std::string& output) noexcept;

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
// (or the existing program file) byte for byte as it was. "l" is not stopped. Once asked, the
// command stops even if the callback later returns true; a command that finished before it
// could stop returns its own result. An exception from the callback counts as true.
using ProgressCallback = std::function<bool(const Progress&)>;
void UnLhaSetProgressCallback(ProgressCallback callback) noexcept;
}  // namespace lha
#endif  // __cplusplus

#undef LHA_NOEXCEPT
