// DOS and Windows time conversions. mktime handles the local zone and its DST rules.
#include "header/dos_time.h"

#include <ctime>

namespace lha {

// Unpacks the bit fields, clamps them and leaves the local-zone arithmetic to mktime. For a date
// half of 0x5A21 the year field is 45, so tm_year is 125 (2025), month 1, day 1.
std::int64_t dosTimeToUnix(std::uint32_t dosTime) {
    std::tm tm{};
    const unsigned date = dosTime >> 16;
    const unsigned time = dosTime & 0xFFFFu;
    tm.tm_year = static_cast<int>((date >> 9) & 0x7Fu) + 80;
    unsigned month = (date >> 5) & 0x0Fu;
    unsigned day = date & 0x1Fu;
    tm.tm_mon = static_cast<int>(month == 0 ? 0 : (month > 12 ? 11 : month - 1));
    // Day 31 of a 30-day month is not clamped: mktime rolls it into the next month.
    tm.tm_mday = static_cast<int>(day == 0 ? 1 : day);
    tm.tm_hour = static_cast<int>((time >> 11) & 0x1Fu);
    tm.tm_min = static_cast<int>((time >> 5) & 0x3Fu);
    tm.tm_sec = static_cast<int>((time & 0x1Fu) * 2);
    if (tm.tm_hour > 23) tm.tm_hour = 23;
    if (tm.tm_min > 59) tm.tm_min = 59;
    if (tm.tm_sec > 59) tm.tm_sec = 59;
    // Lets mktime work out DST; the zero left by tm{} would mean standard time.
    tm.tm_isdst = -1;
    std::time_t t = std::mktime(&tm);
    return t == static_cast<std::time_t>(-1) ? 0 : static_cast<std::int64_t>(t);
}

bool isValidDosTime(std::uint32_t dosTime) noexcept {
    const unsigned date = dosTime >> 16;
    const unsigned time = dosTime & 0xFFFFu;
    const unsigned month = (date >> 5) & 0x0Fu;
    const unsigned day = date & 0x1Fu;
    return month >= 1 && month <= 12 && day >= 1 && (time >> 11) <= 23 &&
           ((time >> 5) & 0x3Fu) <= 59 && (time & 0x1Fu) <= 29;
}

// Dividing before subtracting drops the fraction and keeps the quotient within int64; times before
// 1970 come out negative.
std::int64_t filetimeToUnix(std::uint64_t filetime) noexcept {
    return static_cast<std::int64_t>(filetime / 10000000u) - 11644473600LL;
}

}  // namespace lha
