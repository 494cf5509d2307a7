// One archive entry as the header reader sees it: where its bytes are and what it describes.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "codec/method.h"
#include "header/entry_path.h"

namespace lha {

// The list of a large archive's entries is most of a command's memory, so an entry keeps its
// fields packed and the text few entries have out of line (112 bytes besides the path's own).
struct Entry {
    // Byte layout within the archive file. The raw entry is [headerOffset, dataOffset + packedSize)
    // and can be copied verbatim into another archive.
    std::uint64_t headerOffset = 0;
    std::uint64_t dataOffset = 0;
    std::uint64_t packedSize = 0;
    std::uint64_t originalSize = 0;

    std::int64_t mtime = 0;  // Unix seconds (UTC); level 0/1 DOS times taken as local time

    // Full stored path: folders and file name joined with '/', in exact CP932 text
    // (lha/codepage.h): names in UTF-16, UTF-8, EUC-JP or another code page are converted, a
    // character CP932 cannot hold written \u{X}; names that are not text in their code page in
    // their fallback form (cp932ByteFallback, `byteFallback` set).
    std::string path;

    // The code page extended header 0x46 declares, 0 when there is none (as the C interface
    // reports it): an optional would take 4 bytes more in every entry.
    std::uint32_t codePage = 0;
    std::optional<std::uint16_t> unixMode;  // st_mode bits including type, when stored
    std::optional<std::uint16_t> uid;
    std::optional<std::uint16_t> gid;
    std::uint16_t crc = 0;  // stored CRC-16 of the original data

    char methodId[6] = {};  // the five id bytes as stored, NUL-terminated
    Method method = Method::Unknown;
    std::uint8_t level = 0;
    std::uint8_t osId = 0;  // 0 when the header carries none
    std::uint8_t dosAttribute = 0x20;
    // Where the name came from, for callers that show or keep the stored form: the base header
    // (levels 0 and 1), the 8-bit extended headers, or the UTF-16 ones; and how the 8-bit name
    // was read (the code page of extended header 0x46 when there is one).
    enum class NameSource : std::uint8_t { BaseHeader, Extended, Utf16 };
    NameSource nameSource = NameSource::BaseHeader;
    NameEncoding nameEncoding = NameEncoding::Cp932;

    bool hasCrc : 1 = true;  // false only for the old level-0 form without one
    // The path came from the UTF-16 names: storedPath() is then only a lossy fallback, which
    // other entries may share, and names nothing.
    bool fromUtf16 : 1 = false;
    bool byteFallback : 1 = false;
    bool isDirectory : 1 = false;
    bool isSymlink : 1 = false;
    // False when the only time stored is a zero or invalid DOS stamp: mtime is then a stand-in
    // and the list shows no date.
    bool hasTime : 1 = true;
    // mtime came from a DOS stamp (local time), not from a Unix time or a FILETIME.
    bool dosTime : 1 = false;

    // The path exactly as stored (separators normalised to '/'), before any conversion; commands
    // may name an entry by either. Most archives store the CP932 text itself: then it is `path`.
    const std::string& storedPath() const {
        return rare_ && rare_->storedDiffers ? rare_->storedPath : path;
    }
    // Set after `path`: a stored path equal to it takes no room.
    void setStoredPath(std::string stored);
    // Symlink target (exact CP932 text), when isSymlink; empty otherwise.
    const std::string& linkTarget() const;
    void setLinkTarget(std::string target);

    std::uint64_t end() const { return dataOffset + packedSize; }
    // The path the list shows and commands name the entry by: `path`, or "." for a folder entry
    // without a name (level-0 writers store the destination itself so), never "" or the root.
    std::string_view namedPath() const {
        return isDirectory && path.empty() ? std::string_view(".") : std::string_view(path);
    }
    // The file name without its folders.
    std::string fileName() const {
        auto slash = path.rfind('/');
        return slash == std::string::npos ? path : path.substr(slash + 1);
    }

  private:
    struct RareText {
        std::string storedPath;
        std::string linkTarget;
        bool storedDiffers = false;
    };
    // Copied with the entry, as the fields are.
    class RareBox {
      public:
        RareBox() = default;
        RareBox(const RareBox& other)
            : text_(other.text_ ? std::make_unique<RareText>(*other.text_) : nullptr) {}
        RareBox(RareBox&&) noexcept = default;
        RareBox& operator=(const RareBox& other) {
            if (this != &other) *this = RareBox(other);
            return *this;
        }
        RareBox& operator=(RareBox&&) noexcept = default;
        ~RareBox() = default;
        explicit operator bool() const { return text_ != nullptr; }
        const RareText* operator->() const { return text_.get(); }
        RareText& make() {
            if (!text_) text_ = std::make_unique<RareText>();
            return *text_;
        }

      private:
        std::unique_ptr<RareText> text_;
    };
    RareBox rare_;
};

}  // namespace lha
