// What the program knows about each list line beyond its 63 visible bytes: the entry's full
// stored path and exact sizes, from the tail of the library's list lines. Kept index for index
// with List1 by Form1, which clears, appends and removes both together.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mokuren {

struct CatalogueEntry {
    std::string fullPath;  // decoded stored path, "/" between folders; empty on the totals line
    std::uint64_t originalSize = 0;
    std::uint64_t compressedSize = 0;
};

class EntryCatalogue {
  public:
    void clear() { entries_.clear(); }
    void append(std::optional<CatalogueEntry> entry) { entries_.push_back(std::move(entry)); }
    void remove(int index) {
        if (index >= 0 && static_cast<std::size_t>(index) < entries_.size())
            entries_.erase(entries_.begin() + index);
    }
    // The entry of a line, or nullptr for a line without one (no tail, or out of range).
    const CatalogueEntry* at(int index) const {
        if (index < 0 || static_cast<std::size_t>(index) >= entries_.size()) return nullptr;
        const auto& entry = entries_[static_cast<std::size_t>(index)];
        return entry ? &*entry : nullptr;
    }
    std::size_t size() const { return entries_.size(); }

  private:
    std::vector<std::optional<CatalogueEntry>> entries_;
};

}  // namespace mokuren
