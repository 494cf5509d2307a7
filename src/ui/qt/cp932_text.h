// CP932 bytes <-> Qt's Unicode at the window's edge, through glibc iconv's "CP932".
#pragma once

#include <QString>

#include <optional>
#include <string>
#include <string_view>

namespace mokuren::qt {

// For display: every byte that is not part of a valid CP932 character (a lead byte cut off at
// the end of a name column, say) shows as one '?', so fixed columns stay in place.
QString fromCp932(std::string_view bytes);

// What comes back from the system (a chosen path, a typed name): nullopt when a character has
// no CP932 form. Nothing is approximated.
std::optional<std::string> toCp932(const QString& text);

// For naming such a text in a message: each character without a CP932 form becomes '?'.
std::string toCp932Marked(const QString& text);

}  // namespace mokuren::qt
