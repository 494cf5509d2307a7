// An entry's text kept out of line: the stored path when it differs, the link target.
#include <gtest/gtest.h>

#include <utility>

#include "header/entry.h"

namespace lha {
namespace {

// The stored path and the link target live out of line: copies must carry their own.
TEST(Entry, StoredPathAndLinkTargetTravelWithCopies) {
    Entry e;
    e.path = "\x93\xFA.txt";
    EXPECT_EQ(e.storedPath(), e.path);  // nothing stored apart: the path itself
    EXPECT_EQ(e.linkTarget(), "");
    e.setStoredPath("\xE6\x97\xA5.txt");
    e.setLinkTarget("target");

    Entry copy = e;
    Entry assigned;
    assigned = copy;
    e.setStoredPath(e.path);  // the same text again: the path once more
    e.setLinkTarget("");
    for (const Entry* other : {&copy, &assigned}) {
        EXPECT_EQ(other->storedPath(), "\xE6\x97\xA5.txt");
        EXPECT_EQ(other->linkTarget(), "target");
    }
    EXPECT_EQ(e.storedPath(), "\x93\xFA.txt");
    EXPECT_EQ(e.linkTarget(), "");

    const Entry moved = std::move(copy);
    EXPECT_EQ(moved.storedPath(), "\xE6\x97\xA5.txt");
    EXPECT_EQ(moved.linkTarget(), "target");
}

}  // namespace
}  // namespace lha
