// Conversion between the program's CP932 text and the system's UTF-8, with glibc iconv. A text
// that cannot be converted exactly gives nullopt: nothing is replaced or dropped silently.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mokuren {

std::optional<std::string> cp932ToUtf8(std::string_view cp932);
std::optional<std::string> utf8ToCp932(std::string_view utf8);

}  // namespace mokuren
