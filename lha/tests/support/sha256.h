// SHA-256 for comparing extracted data with recorded digests.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace lha::test {

class Sha256 {
  public:
    Sha256();
    void update(std::span<const std::uint8_t> data);
    std::string hexDigest();  // lower-case, 64 digits; ends the computation

  private:
    void block(const std::uint8_t* p);
    std::uint32_t h_[8];
    std::uint8_t buffer_[64];
    std::size_t buffered_ = 0;
    std::uint64_t length_ = 0;
};

}  // namespace lha::test
