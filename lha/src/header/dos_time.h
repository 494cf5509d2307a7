// MS-DOS packed time stamps and Windows FILETIME values as Unix seconds.
#pragma once

#include <cstdint>
#include <optional>

namespace lha {

// A DOS time is local time without zone: it is read as the local time of this machine.
// Fields out of range (month 0, hour 25, ...) are clamped so every value gives some time.
std::int64_t dosTimeToUnix(std::uint32_t dosTime);
// False for a zero stamp and for fields out of range (month 0 or 13, day 0, hour 24, ...).
bool isValidDosTime(std::uint32_t dosTime) noexcept;

// FILETIME: 100-ns units since 1601-01-01 UTC.
std::int64_t filetimeToUnix(std::uint64_t filetime) noexcept;

}  // namespace lha
