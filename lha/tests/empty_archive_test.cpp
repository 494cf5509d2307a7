// An archive of no entry (its end marker alone, what deleting the last entry leaves) is an
// archive: it lists as empty and every verb works on it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "lha/unlha.h"
#include "support/files.h"

namespace {

namespace r = lha::result;
using lha::test::TempDir;

int run(const std::string& command, std::string& out) {
    return UnLha(command, out);
}

TEST(EmptyArchive, ListsExtractsAddsAndMakesASelfExtractor) {
    TempDir dir;
    lha::test::writeFile(dir / "E.LZH", std::string_view("\0", 1));
    lha::test::writeFile(dir / "f.txt", std::string_view("hi"));
    std::string out;
    ASSERT_EQ(run("l " + dir / "E.LZH", out), r::kOk) << out;
    EXPECT_NE(out.find("0 files"), std::string::npos) << out;
    EXPECT_EQ(run("t " + dir / "E.LZH", out), r::kOk) << out;
    EXPECT_EQ(run("x -c " + dir / "E.LZH" + " " + dir / "out/", out), r::kOk) << out;
    EXPECT_EQ(run("x -c " + dir / "E.LZH" + " " + dir / "out/ *.*", out), r::kOk) << out;
    EXPECT_TRUE(!std::filesystem::exists(dir / "out") || std::filesystem::is_empty(dir / "out"));
    ASSERT_EQ(run("s " + dir / "E.LZH" + " " + dir.path() + "/", out), r::kOk) << out;
    EXPECT_TRUE(std::filesystem::exists(dir / "E.EXE"));
    ASSERT_EQ(run("a " + dir / "E.LZH" + " " + dir / "f.txt", out), r::kOk) << out;
    ASSERT_EQ(run("l " + dir / "E.LZH", out), r::kOk) << out;
    EXPECT_NE(out.find("1 files"), std::string::npos) << out;
}

}  // namespace
