// The PMarc literal alphabet: every byte value ordered by how recently it was output, most recent
// first. Literals are coded as positions in this list; every output byte moves to the front.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

namespace lha {

class RecencyList {
  public:
    RecencyList() noexcept {
        std::size_t i = 0;
        // Printable ASCII first, then control codes, then the two high halves.
        for (unsigned b = 0x20; b <= 0x7F; ++b) order_[i++] = static_cast<std::uint8_t>(b);
        for (unsigned b = 0x00; b <= 0x1F; ++b) order_[i++] = static_cast<std::uint8_t>(b);
        for (unsigned b = 0xA0; b <= 0xDF; ++b) order_[i++] = static_cast<std::uint8_t>(b);
        for (unsigned b = 0x80; b <= 0x9F; ++b) order_[i++] = static_cast<std::uint8_t>(b);
        for (unsigned b = 0xE0; b <= 0xFF; ++b) order_[i++] = static_cast<std::uint8_t>(b);
    }

    // The byte at `index` (0..255), moved to the front.
    std::uint8_t take(unsigned index) noexcept {
        const std::uint8_t b = order_[index];
        std::memmove(&order_[1], &order_[0], index);
        order_[0] = b;
        return b;
    }

    // Moves a byte that was output by a copy to the front.
    void touch(std::uint8_t b) noexcept {
        if (order_[0] == b) return;
        const auto* at = static_cast<const std::uint8_t*>(std::memchr(order_.data(), b, 256));
        const auto index = static_cast<std::size_t>(at - order_.data());
        std::memmove(&order_[1], &order_[0], index);
        order_[0] = b;
    }

  private:
    std::array<std::uint8_t, 256> order_{};
};

}  // namespace lha
