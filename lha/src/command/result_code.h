// From engine errors to the result codes of unlha.h and the words of the output text.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/error.h"

namespace lha {

// A failed read or write (Error::Io) means "cannot open" while the command reads (the archive,
// the files to add) and "cannot write" while it writes.
enum class Stage { Reading, Writing };

// Every engine error becomes a result code here and nowhere else.
std::int16_t resultFor(Error error, Stage stage = Stage::Writing) noexcept;
std::string_view describe(Error error) noexcept;
// Why a file could not be replaced or created: describe(), with "cannot write here" for Io.
std::string_view whyNotWritten(Error error) noexcept;
// Why the archive could not be opened: describe(), with "cannot open archive" for Io.
std::string_view whyNotOpened(Error error) noexcept;

}  // namespace lha
