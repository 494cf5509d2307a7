// The engine's public entry points: command texts in, output text and a result code out.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// Result codes of UnLha. 0 is success; every failure has one of these values.
namespace lha::result {
inline constexpr std::int16_t kOk = 0;
inline constexpr std::int16_t kBadCommand = 1;  // unknown verb, missing argument, bad switch
inline constexpr std::int16_t kCannotOpen = 2;  // archive (or input file) cannot be opened or read
inline constexpr std::int16_t kNotArchive = 3;  // no LHA header found
inline constexpr std::int16_t kNoMatch = 4;     // no entry matched a name
inline constexpr std::int16_t kCrcError = 5;    // an entry's data failed its CRC-16
inline constexpr std::int16_t kUnsupportedMethod =
    6;                                           // method recognised (or not) but not decodable
inline constexpr std::int16_t kCannotWrite = 7;  // a file or folder could not be written
inline constexpr std::int16_t kUnsafeName =
    8;  // a stored name was refused ("..", drive letter, control bytes)
inline constexpr std::int16_t kBrokenArchive = 9;   // truncated or corrupt header or data
inline constexpr std::int16_t kLimitExceeded = 10;  // a header or size beyond the engine's limits
inline constexpr std::int16_t kAmbiguousName = 11;  // a name selects entries in several folders
inline constexpr std::int16_t kNameEncoding = 12;   // a name cannot be expressed in CP932 / UTF-8
inline constexpr std::int16_t kInternal = 99;       // unexpected failure inside the engine
}  // namespace lha::result

// Runs one command text (e.g. "l A.LZH", "x -c A.LZH DIR/ NAME"). Writes at most `size` bytes of
// output text, NUL included, into `output`; a size of 0 (or less) writes nothing. A short buffer
// only cuts the text, it never changes the result. Never throws. When several entries fail, the
// result is the code of the first failure; the output text names every failure and its entry.
std::int16_t UnLha(const char* command, char* output, std::int16_t size) noexcept;

// The same, returning the whole output text however long it is.
std::int16_t UnLha(std::string_view command, std::string& output) noexcept;

// Mode 1 turns on progress reports to the callback below (and the caller's hourglass); 0 turns
// them off. Returns the previous mode.
std::int16_t UnLhaSetCursorMode(std::int16_t mode) noexcept;

namespace lha {
struct Progress {
    std::uint64_t entriesDone = 0;
    std::uint64_t entriesTotal = 0;
    std::uint64_t bytesDone = 0;
    std::uint64_t bytesTotal = 0;
};
// Called from inside UnLha on the caller's thread, now and then, while cursor mode is 1.
using ProgressCallback = std::function<void(const Progress&)>;
void UnLhaSetProgressCallback(ProgressCallback callback) noexcept;
}  // namespace lha
