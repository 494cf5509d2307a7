// From engine errors to the result codes of unlha.h and the words of the output text.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/error.h"

namespace lha {

std::int16_t resultFor(Error error) noexcept;
std::string_view describe(Error error) noexcept;

}  // namespace lha
