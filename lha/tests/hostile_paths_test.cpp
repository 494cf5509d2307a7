// Hostile path shapes: deep and long paths. A path beyond the extraction limits (1024
// components, 4095 bytes) is refused before any of its folders is made; memory follows the
// path's length, not its length times its depth, in every command.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "lha/unlha.h"
#include "support/hostile_harness.h"
#include "support/hostile_specs.h"

namespace {

using namespace lha::test;
namespace r = lha::result;

// Above what a command over a one-entry archive takes (sanitizers add hundreds of MB to every
// run, and keep what is freed a while): the walk that grew with the square of the depth took
// 886 MB more at 30,000 levels, this one about 10 (50 under AddressSanitizer).
constexpr long kPeakRssAboveBaselineMb = 128;

// Measured in the test that compares.
long peakRssLimitMb() {
    return baselinePeakRssMb() + kPeakRssAboveBaselineMb;
}

// A stored file below `folders` (each followed by 0xFF, the directory header's separator).
EntrySpec below(const std::vector<std::string>& folders, std::string name, int level = 2) {
    EntrySpec s = storedFile(std::move(name), "deep\n", level);
    std::string directory;
    for (const auto& folder : folders) directory += folder + "\xFF";
    s.directory = directory;
    return s;
}

std::vector<std::string> repeated(std::size_t count, const std::string& folder) {
    return std::vector<std::string>(count, folder);
}

// Whether the file at these components exists below `root`, walked one folder at a time (the
// whole path may be longer than the system takes in one call).
bool existsBelow(const std::string& root, const std::vector<std::string>& components) {
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
    for (std::size_t i = 0; fd >= 0 && i < components.size(); ++i) {
        const bool last = i + 1 == components.size();
        const int next = ::openat(fd, components[i].c_str(), last ? O_RDONLY : O_DIRECTORY);
        ::close(fd);
        fd = next;
    }
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

struct PathCase {
    std::string name;
    std::vector<std::string> folders;
    std::string file;
    int level;
    int expected;  // of "x"
};

std::ostream& operator<<(std::ostream& os, const PathCase& c) {
    return os << c.name;
}

std::vector<PathCase> pathCases() {
    const std::string c255(255, 'c'), c240(240, 'c');
    return {
        {"Components1024", repeated(1023, "a"), "f", 2, r::kOk},
        {"Components1025", repeated(1024, "a"), "f", 2, r::kLimitExceeded},
        // 16 components of 255 bytes and 15 slashes: 4095 bytes.
        {"Bytes4095", repeated(15, c255), c255, 2, r::kOk},
        {"Bytes4096", repeated(16, c240), c240, 2, r::kLimitExceeded},
        {"Levels30000", repeated(30000, "a"), "f", 2, r::kLimitExceeded},
        {"Levels100000InA200KiBHeader", repeated(100000, "a"), "f", 3, r::kLimitExceeded},
    };
}

class HostilePath : public ::testing::TestWithParam<PathCase> {};

TEST_P(HostilePath, IsCheckedBeforeAnyFolderAndInLittleMemory) {
    const PathCase& c = GetParam();
    const Bytes archive =
        afterFirst({below(c.folders, c.file, c.level), storedFile("last.txt", "after\n")});
    Scene scene(archive);
    const long limitMb = peakRssLimitMb();
    const GuardedRun x = scene.extract();
    ASSERT_TRUE(x.ended) << "killed by signal " << x.signal;
    EXPECT_EQ(x.code, c.expected) << x.output.substr(0, 2000);
    EXPECT_LT(x.peakRssMb, limitMb);
    std::vector<std::string> components = c.folders;
    components.push_back(c.file);
    if (c.expected == r::kOk) {
        EXPECT_TRUE(existsBelow(scene.dest(), components));
    } else {
        // Nothing of the refused path, and the entries around it extracted.
        EXPECT_EQ(scene.destTree(), (std::vector<std::string>{kFirstName, "last.txt"}));
        EXPECT_NE(x.output.find(": limit: a path "), std::string::npos)
            << x.output.substr(x.output.size() - std::min<std::size_t>(x.output.size(), 500));
    }
    scene.expectNothingOutside();
    // The flat extraction makes no folder: it writes the name whatever the depth.
    Scene flat(archive);
    const GuardedRun e = flat.extract("e -c");
    EXPECT_EQ(e.code, r::kOk) << e.output.substr(0, 2000);
    EXPECT_LT(e.peakRssMb, limitMb);
    for (const char* verb : {"l", "t"}) {
        const GuardedRun other = scene.run(verb);
        EXPECT_EQ(other.code, r::kOk) << verb;
        EXPECT_LT(other.peakRssMb, limitMb) << verb;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, HostilePath, ::testing::ValuesIn(pathCases()),
                         [](const auto& param) { return param.param.name; });

// Deep trees that part and meet again, on several threads: each folder is reached again
// after its descriptor was let go, and every file lands.
TEST(HostilePath, DeepTreesThatPartAndMeetExtractWhole) {
    const auto trunk = repeated(4, "t");
    auto left = trunk, right = trunk;
    for (int i = 0; i < 60; ++i) {
        left.push_back("l" + std::to_string(i));
        right.push_back("r" + std::to_string(i));
    }
    const std::vector<EntrySpec> entries = {below(left, "1.txt"), below(right, "2.txt"),
                                            below(left, "3.txt"), below(trunk, "4.txt"),
                                            below(right, "5.txt")};
    for (const char* verb : {"x -c -j1", "x -c -j4"}) {
        SCOPED_TRACE(verb);
        ArchiveBuilder builder;
        for (const auto& s : entries) builder.add(s);
        Scene scene(builder.build());
        const GuardedRun x = scene.extract(verb);
        ASSERT_EQ(x.code, r::kOk) << x.output;
        for (const auto& [folders, name] :
             std::vector<std::pair<std::vector<std::string>, std::string>>{{left, "1.txt"},
                                                                           {right, "2.txt"},
                                                                           {left, "3.txt"},
                                                                           {trunk, "4.txt"},
                                                                           {right, "5.txt"}}) {
            auto components = folders;
            components.push_back(name);
            EXPECT_TRUE(existsBelow(scene.dest(), components)) << name;
        }
        scene.expectNothingOutside();
    }
}

}  // namespace
