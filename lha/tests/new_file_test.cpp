// A file being extracted is named only once placed, unnamed or under a temporary name alike:
// an existing name is kept or replaced whole, and an unplaced file leaves nothing behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "archive/atomic_file.h"
#include "support/archive_builder.h"
#include "support/files.h"

namespace {

using namespace lha::test;

std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(NewFile, NamedOnlyWhenPlacedEitherWay) {
    for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed" : "temporary name");
        TempDir dir;
        writeFile(dir / "old", "old");
        const lha::UniqueFd folder(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY));
        const auto written = [&](std::string_view text) {
            auto file = lha::NewFile::create(folder.get(), 0644, unnamed);
            EXPECT_TRUE(file.ok());
            EXPECT_EQ(::write(file->fd(), text.data(), text.size()),
                      static_cast<ssize_t>(text.size()));
            return std::move(*file);
        };
        {
            auto abandoned = written("half");
            EXPECT_EQ(namesIn(dir.path()).size(), unnamed ? 1u : 2u);
        }
        EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"old"});

        struct Case {
            const char* name;
            bool replace;
            bool placed;
            const char* after;
        };
        for (const Case& c : {Case{"new", false, true, "one"}, Case{"old", false, false, "old"},
                              Case{"old", true, true, "one"}}) {
            SCOPED_TRACE(c.name + std::string(c.replace ? ", replace" : ""));
            auto file = written("one");
            const auto placed = file.place(c.name, c.replace);
            ASSERT_TRUE(placed.ok());
            EXPECT_EQ(*placed, c.placed);
            EXPECT_EQ(readFile(dir / c.name), toBytes(c.after));
        }
        EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"new", "old"}));
        // A folder in the way is kept; replacing it is an error that leaves nothing behind.
        std::filesystem::create_directory(dir / "sub");
        auto kept = written("one").place("sub", false);
        EXPECT_TRUE(kept.ok() && !*kept);
        EXPECT_FALSE(written("one").place("sub", true).ok());
        EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"new", "old", "sub"}));
    }
}

}  // namespace
