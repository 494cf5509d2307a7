// What the encoders write, every other reader extracts byte for byte: lhasa, bsdtar
// (libarchive), 7-Zip and jlha, each run on one archive that holds all the awkward cases.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "codec/encoder.h"
#include "support/encoder_peers.h"

namespace lha {
namespace {

using test::Bytes;
using test::Member;
namespace fs = std::filesystem;

// Encodes a fixed set of inputs with several methods and levels, packs the results into one
// archive and lets outside programs extract it. Each Member carries both the packed stream for the
// archive and the original bytes for the comparison. The members are built once and shared by the
// instances of the test, while each instance writes its own archive and extracts into its own
// directory. A reader that is not installed is skipped.
Member encodeMember(const std::string& name, Method method, int level, Bytes original) {
    VectorSink sink;
    // EXPECT, because GoogleTest's ASSERT macros need a function that returns void.
    EXPECT_TRUE(encode(original, {method, level}, sink).ok());
    // The input is moved from only here, after the encoder has read it.
    return {name, method, std::move(sink.bytes), std::move(original)};
}

// Each method gets 24 plain members (8 inputs at 3 levels) and 128 run-end members, 456 in all.
std::vector<Member> interopMembers() {
    std::vector<Member> members;
    Bytes each;
    for (int i = 0; i < 256; ++i) each.push_back(static_cast<std::uint8_t>(i));
    const std::vector<std::pair<std::string, Bytes>> cases{
        {"one", Bytes{'A'}},  // a single literal: the C table needs a second code
        {"a300", Bytes(300, 'a')},
        {"zeros70000", Bytes(70000, 0)},
        {"each", each},                      // no matches: the P table is a shortcut
        {"fib", test::fibonacciSkewed(26)},  // lengths limited to 16 bits
        {"text", test::textLike(200'000, 41)},
        {"binary", test::binaryLike(200'000, 42)},
        {"random", test::randomBytes(30'000, 43)},
    };
    for (Method method : {Method::Lh5, Method::Lh6, Method::Lh7}) {
        const std::string m(methodId(method).substr(3, 1));
        for (int level : {1, 5, 9}) {
            for (const auto& [name, bytes] : cases) {
                // The members are extracted into one directory, so method, level and case all go
                // into the name, as in "m5l1one.bin"; equal names would overwrite each other.
                members.push_back(encodeMember(
                    "m" + m + "l" + std::to_string(level) + name + ".bin", method, level, bytes));
            }
            if (level == 1) continue;
            // Streams that end just after a maximal match, in every bit alignment jlha trips on.
            for (unsigned prefix : {10u, 1000u}) {
                for (unsigned k = 0; k < 16; ++k) {
                    Bytes run = test::randomBytes(prefix, prefix + k);
                    // An 'a' and a 256-byte match at distance 1 cover 257 bytes; the other k bytes
                    // make the run end at a different point each time.
                    run.insert(run.end(), 257 + k, 'a');
                    members.push_back(encodeMember("m" + m + "l" + std::to_string(level) + "run" +
                                                       std::to_string(prefix) + "_" +
                                                       std::to_string(k) + ".bin",
                                                   method, level, run));
                    Bytes lit = test::randomBytes(prefix, 99 + prefix + k);
                    lit.insert(lit.end(), 257, 'a');
                    // Up to 15 random bytes after the run move the end of the stream past the
                    // match; for k = 0 the tail is empty.
                    const Bytes tail = test::randomBytes(k, 7 * k);
                    lit.insert(lit.end(), tail.begin(), tail.end());
                    members.push_back(encodeMember("m" + m + "l" + std::to_string(level) + "lit" +
                                                       std::to_string(prefix) + "_" +
                                                       std::to_string(k) + ".bin",
                                                   method, level, lit));
                }
            }
        }
    }
    return members;
}

struct Reader {
    std::string tool;
    std::vector<std::string> args;  // the archive path is appended
};

// GoogleTest finds this by its name and argument type when it prints a test's parameter, and so
// shows the tool's name.
void PrintTo(const Reader& reader, std::ostream* os) {
    *os << reader.tool;
}

class EncodeInterop : public ::testing::TestWithParam<Reader> {};

TEST_P(EncodeInterop, ReaderExtractsEveryMemberExactly) {
    const Reader& reader = GetParam();
    if (!test::onPath(reader.tool)) GTEST_SKIP() << reader.tool << " is not installed";
    // Encoded on first use and kept for the later readers in the same process. It stands after the
    // skip, so nothing is encoded when no reader is installed.
    static const std::vector<Member> members = interopMembers();
    test::TempDir dir;
    const fs::path archive = fs::path(dir.path()) / "encoded.lzh";
    test::writeFile(archive, test::buildArchive(members));
    const fs::path out = fs::path(dir.path()) / "out";
    // Must exist before the tool starts, since the tool is run with it as its directory and
    // extracts there.
    fs::create_directory(out);
    std::vector<std::string> args{reader.tool};
    args.insert(args.end(), reader.args.begin(), reader.args.end());
    // Has to come last: bsdtar's "-xf" takes the argument after it as the archive.
    args.push_back(archive.string());
    // Not an ASSERT, so the files are still compared when the tool reports a failure.
    EXPECT_EQ(test::runTool(args, out), 0);
    for (const Member& m : members) {
        SCOPED_TRACE(m.name);
        const fs::path file = out / m.name;
        ASSERT_TRUE(fs::exists(file));
        const Bytes got = test::readFile(file);
        EXPECT_EQ(got.size(), m.original.size());
        EXPECT_TRUE(got == m.original);
    }
}

// The tool names double as test names, which GoogleTest limits to letters, digits and underscores.
// "-y" keeps 7-Zip from waiting for an answer.
INSTANTIATE_TEST_SUITE_P(Peers, EncodeInterop,
                         ::testing::Values(Reader{"lhasa", {"x"}}, Reader{"bsdtar", {"-xf"}},
                                           Reader{"7zz", {"x", "-y"}}, Reader{"jlha", {"x"}}),
                         [](const ::testing::TestParamInfo<Reader>& p) { return p.param.tool; });

}  // namespace
}  // namespace lha
