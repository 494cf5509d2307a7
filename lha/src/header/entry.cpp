/*
 * Keeps an entry's rarely needed text in a box allocated on the first value that needs it.
 */
#include "header/entry.h"

namespace lha {

void Entry::setStoredPath(std::string stored) {
    if (stored == path) {
        if (rare_) rare_.make().storedDiffers = false;
        return;
    }
    RareText& text = rare_.make();
    text.storedPath = std::move(stored);
    text.storedDiffers = true;
}

const std::string& Entry::linkTarget() const {
    // Shared by entries without a box, so that a reference can be returned.
    static const std::string none;
    return rare_ ? rare_->linkTarget : none;
}

void Entry::setLinkTarget(std::string target) {
    if (target.empty() && !rare_) return;
    rare_.make().linkTarget = std::move(target);
}

}  // namespace lha
