// What the program knows about each list line beyond its 63 visible bytes: the entry's full
// stored path, exact sizes and position in the archive, from the tail of the library's list
// lines. Kept index for index with List1 by Form1, which clears, appends and removes both
// together.
#pragma once

#include <algorithm>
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
    void entryDeleted(int index) { entriesDeleted({index}); }
    // The same for several lines at once, in one pass over the catalogue (a deletion of 20,000
    // entries would otherwise pass over it 20,000 times).
    void entriesDeleted(const std::vector<int>& indices) {
        std::vector<std::uint64_t> places;  // the positions that left, ascending
        for (const int index : indices) {
            if (index < 0 || static_cast<std::size_t>(index) >= entries_.size()) continue;
            auto& gone = entries_[static_cast<std::size_t>(index)];
            if (!gone) continue;
            if (gone->position != 0) places.push_back(gone->position);
            count(gone->fullPath, -1);
            gone.reset();
        }
        if (places.empty()) return;
        std::sort(places.begin(), places.end());
        for (auto& entry : entries_) {
            if (!entry || entry->position == 0) continue;
            const auto before = std::lower_bound(places.begin(), places.end(), entry->position);
            entry->position -= static_cast<std::uint64_t>(before - places.begin());
        }
    }
    // Takes out the lines at `ascending` (indices in ascending order) in one pass.
    void removeMany(const std::vector<int>& ascending) {
        std::size_t next = 0, kept = 0;
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            while (next < ascending.size() && ascending[next] < static_cast<int>(i)) ++next;
            if (next < ascending.size() && ascending[next] == static_cast<int>(i)) {
                if (entries_[i]) count(entries_[i]->fullPath, -1);
                continue;
            }
            if (kept != i) entries_[kept] = std::move(entries_[i]);
            ++kept;
        }
        entries_.resize(kept);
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
