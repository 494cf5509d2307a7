// CP932 bytes <-> Qt's Unicode at the window's edge, through the engine's code-page module
// (lha/codepage.h): texts for display and messages, and paths to and from the file system.
#pragma once

#include <QString>

#include <optional>
#include <string>
#include <string_view>

#include <lha/codepage.h>
#include <lha/system_path.h>

namespace mokuren::qt {

// For display: the program's exact CP932 text, \u{X} escapes shown as their characters; every
// byte that is not part of a valid CP932 character (a lead byte cut off at the end of a name
// column, say) shows as one '?', so fixed columns stay in place.
QString fromCp932(std::string_view bytes);

// A text for the program (a message, a typed name): nullopt when a character has no exact CP932
// form. Nothing is approximated.
std::optional<std::string> toCp932(const QString& text);

// For naming such a text in a message: each character without a CP932 form becomes '?'.
std::string toCp932Marked(const QString& text);

// A path of the program's as the system names it (resolved against the file system, so that it
// is the file that came in under it); nullopt when it names none exactly.
std::optional<QString> toSystemPath(std::string_view cp932Path);

// A path from the system (a dialog's choice) as the program's CP932 text that leads back to it.
lha::PathConversion fromSystemPath(const QString& path);

}  // namespace mokuren::qt
