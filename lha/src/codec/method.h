// Compression methods by their five-byte ids ("-lh5-"), with the parameters the codecs need.
#pragma once

#include <cstdint>
#include <string_view>

namespace lha {

enum class Method : std::uint8_t {
    Lh0,
    Lh1,
    Lh2,
    Lh3,
    Lh4,
    Lh5,
    Lh6,
    Lh7,
    Lhx,
    Lhd,
    Lzs,
    Lz5,
    Lz4,
    Pm0,
    Pm1,
    Pm2,
    // LHark's incompatible stream under the -lh7- id, told apart by its header (level 1, OS id
    // 0x20); methodFromId never gives it.
    Lhark,
    Unknown,  // any other "-l??-" / "-p??-" id: listed, refused on extraction
};

// Maps a five-byte id to its method; anything unrecognised is Method::Unknown.
Method methodFromId(std::string_view id) noexcept;

// The canonical id of a known method ("-lh5-"); "" for Unknown.
std::string_view methodId(Method method) noexcept;

// True when the engine can decode (or store/unstore) data of this method.
bool isDecodable(Method method) noexcept;

// Methods whose packed bytes are the original bytes.
constexpr bool isStored(Method m) noexcept {
    return m == Method::Lh0 || m == Method::Lz4 || m == Method::Pm0;
}

}  // namespace lha
