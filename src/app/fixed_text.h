// A text buffer of fixed length: storing a shorter text pads it with spaces, as the program's
// output buffer behaves.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace mokuren {

template <std::size_t N>
class FixedText {
  public:
    FixedText() { bytes_.fill('\0'); }

    // Stores `text` (cut to N bytes) and fills the rest with spaces.
    void assign(std::string_view text) {
        const std::size_t n = std::min(text.size(), N);
        std::copy_n(text.data(), n, bytes_.data());
        std::fill(bytes_.begin() + static_cast<std::ptrdiff_t>(n), bytes_.end(), ' ');
    }

    // The bytes before the first NUL (all N when there is none).
    std::string_view text() const {
        const void* nul = std::memchr(bytes_.data(), '\0', N);
        const std::size_t n =
            nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - bytes_.data()) : N;
        return {bytes_.data(), n};
    }

    char* data() { return bytes_.data(); }
    const char* data() const { return bytes_.data(); }
    static constexpr std::size_t size() { return N; }

  private:
    std::array<char, N> bytes_;
};

}  // namespace mokuren
