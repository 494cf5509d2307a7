// What the program knows about each list line beyond its 63 visible bytes: the entry's full
// stored path, exact sizes and position in the archive, from the tail of the library's list
// lines. Kept index for index with List1 by Form1, which clears, appends and removes both
// together.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace mokuren {

struct CatalogueEntry {
    // The stored path as a command names it: CP932 with "/" between folders and \u{X} for what
    // CP932 cannot hold; empty on the totals line.
    std::string fullPath;
    std::uint64_t originalSize = 0;
    std::uint64_t compressedSize = 0;
    // The entry's place in the archive, 1 for the first (what "-#N" selects); 0 when unknown.
    std::uint64_t position = 0;

    // A folder entry: its stored path ends in "/".
    bool isFolder() const { return !fullPath.empty() && fullPath.back() == '/'; }
};

class EntryCatalogue {
  public:
    void clear() {
        entries_.clear();
        pathUses_.clear();
    }
    void append(std::optional<CatalogueEntry> entry) {
        if (entry) count(entry->fullPath, +1);
        entries_.push_back(std::move(entry));
    }
    void remove(int index) {
        if (index < 0 || static_cast<std::size_t>(index) >= entries_.size()) return;
        const auto at = entries_.begin() + index;
        if (*at) count((*at)->fullPath, -1);
        entries_.erase(at);
    }
    // The entry of a line, or nullptr for a line without one (no tail, or out of range).
    const CatalogueEntry* at(int index) const {
        if (index < 0 || static_cast<std::size_t>(index) >= entries_.size()) return nullptr;
        const auto& entry = entries_[static_cast<std::size_t>(index)];
        return entry ? &*entry : nullptr;
    }
    std::size_t size() const { return entries_.size(); }

    // True when another entry still in the archive has the same stored path, so that the path
    // alone would address both.
    bool pathIsShared(int index) const {
        const CatalogueEntry* entry = at(index);
        if (!entry) return false;
        const auto it = pathUses_.find(entry->fullPath);
        return it != pathUses_.end() && it->second > 1;
    }

    // The entry of line `index` has left the archive while its line stays for now: the entries
    // behind it move up one place, and its path no longer counts.
    void entryDeleted(int index) {
        if (index < 0 || static_cast<std::size_t>(index) >= entries_.size()) return;
        auto& gone = entries_[static_cast<std::size_t>(index)];
        if (!gone) return;
        const std::uint64_t place = gone->position;
        count(gone->fullPath, -1);
        gone.reset();
        if (place == 0) return;
        for (auto& entry : entries_)
            if (entry && entry->position > place) --entry->position;
    }

  private:
    void count(const std::string& path, int delta) {
        if (path.empty()) return;
        int& uses = pathUses_[path];
        uses += delta;
        if (uses <= 0) pathUses_.erase(path);
    }

    std::vector<std::optional<CatalogueEntry>> entries_;
    std::map<std::string, int> pathUses_;  // stored path -> entries in the catalogue holding it
};

}  // namespace mokuren
