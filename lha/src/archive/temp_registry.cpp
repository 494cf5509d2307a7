// A fixed table of slots, so that neither recording nor removing allocates or locks: a slot is
// claimed by the thread that writes the file and read by a signal handler on any thread.
#include "archive/temp_registry.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstring>

namespace lha {
namespace {

enum SlotState : int { kFree, kFilling, kReady };

struct Slot {
    std::atomic<int> state{kFree};
    int folder = -1;
    char name[40] = {};  // our names are 29 bytes
};

// More than the threads that write at once (256 at most, each with a file or two).
std::array<Slot, 1024> gSlots;

}  // namespace

int rememberTemp(int folderFd, std::string_view name) noexcept {
    if (name.size() >= sizeof Slot::name) return -1;
    for (std::size_t i = 0; i < gSlots.size(); ++i) {
        Slot& slot = gSlots[i];
        int expected = kFree;
        if (!slot.state.compare_exchange_strong(expected, kFilling)) continue;
        slot.folder = folderFd;
        std::memcpy(slot.name, name.data(), name.size());
        slot.name[name.size()] = '\0';
        slot.state.store(kReady);
        return static_cast<int>(i);
    }
    return -1;
}

void forgetTemp(int slot) noexcept {
    if (slot < 0 || static_cast<std::size_t>(slot) >= gSlots.size()) return;
    gSlots[static_cast<std::size_t>(slot)].state.store(kFree);
}

void removeRememberedTemps() noexcept {
    for (Slot& slot : gSlots) {
        // A slot changing meanwhile can only give a name of our shape that no longer exists.
        if (slot.state.load() == kReady) ::unlinkat(slot.folder, slot.name, 0);
    }
}

}  // namespace lha
