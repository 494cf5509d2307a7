// The look-alike form of a character (lha/codepage.h), and the CP932 characters that more than
// one character looks like.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace lha {

// The look-alike form of one character; nullopt when it has none.
std::optional<std::string> lookAlikeOf(char32_t cp);

// The CP932 characters that more than one system character looks like: a name holding one of
// them may reach an existing file under another name, so the resolver reads the folder.
bool isSharedLookAlike(std::uint8_t lead, std::uint8_t trail);

}  // namespace lha
