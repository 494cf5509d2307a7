// MacBinary unwrapping for MacLHA entries.
#include "archive/macbinary.h"

#include <algorithm>

namespace lha {
namespace {

// Strips a MacBinary wrapping while the bytes stream through. The sink holds back the first 128
// bytes, since the header can only be judged whole and against the entry's stored size. If it
// passes, the header is dropped and the data fork's length counts down as bytes go on; otherwise
// the held bytes go out first and the rest follows unchanged. finish() comes last and releases a
// start too short to judge.
std::uint64_t readU32Be(std::span<const std::uint8_t> b, std::size_t at) {
    return std::uint64_t{b[at]} << 24 | std::uint64_t{b[at + 1]} << 16 |
           std::uint64_t{b[at + 2]} << 8 | b[at + 3];
}

std::uint64_t padded(std::uint64_t n) {
    // 0 stays 0, 1 becomes 128 and 128 stays 128.
    return (n + 127) / 128 * 128;
}

}  // namespace

std::optional<std::uint64_t> macBinaryDataFork(std::span<const std::uint8_t> header,
                                               std::uint64_t storedSize) {
    if (header.size() < 128) return std::nullopt;
    // Zero bytes at 0, 74 and 82; a Mac file name of 1..63 bytes.
    if (header[0] != 0 || header[74] != 0 || header[82] != 0) return std::nullopt;
    if (header[1] == 0 || header[1] > 63) return std::nullopt;
    const std::uint64_t data = readU32Be(header, 83);
    const std::uint64_t resource = readU32Be(header, 87);
    if (data > storedSize || resource > storedSize) return std::nullopt;
    // The forks follow the header; writers pad them to 128 bytes, the last one not always.
    const std::uint64_t least = 128 + padded(data) + resource;
    // With a data fork of 100 bytes and a resource fork of 10, a stored size from 266 to 384 is
    // accepted.
    const std::uint64_t most = 128 + padded(data) + padded(resource);
    if (storedSize < least || storedSize > most) return std::nullopt;
    return data;
}

MacBinarySink::MacBinarySink(OutputSink& target, const Entry& entry, bool unwrap)
    : target_(target), storedSize_(entry.originalSize), deciding_(unwrap && entry.osId == 'm') {}

Status MacBinarySink::write(std::span<const std::uint8_t> data) {
    if (deciding_) {
        const std::size_t take = std::min(data.size(), header_.size() - held_);
        std::copy_n(data.begin(), take, header_.begin() + static_cast<std::ptrdiff_t>(held_));
        held_ += take;
        data = data.subspan(take);
        if (held_ < header_.size()) return {};
        deciding_ = false;
        if (auto fork = macBinaryDataFork(header_, storedSize_)) {
            unwrapping_ = true;
            forkLeft_ = *fork;
        } else if (Status st = target_.write(header_); !st) {
            return st;
        }
        held_ = 0;
    }
    if (!unwrapping_) return target_.write(data);
    // Once forkLeft_ is 0 nothing more goes to the target: padding and the resource fork are
    // swallowed while the write still succeeds.
    const auto pass = static_cast<std::size_t>(std::min<std::uint64_t>(forkLeft_, data.size()));
    forkLeft_ -= pass;
    return pass == 0 ? Status{} : target_.write(data.first(pass));
}

Status MacBinarySink::finish() {
    if (!deciding_ || held_ == 0) return {};
    deciding_ = false;
    return target_.write(std::span<const std::uint8_t>(header_).first(held_));
}

}  // namespace lha
