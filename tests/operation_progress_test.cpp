// Long operations against the fake window and platform: one progress for all of an operation's
// archiver calls, and Cancel, which stops the call in hand through the archiver's progress
// handler, starts no further call and reports no "err".
#include <gtest/gtest.h>

#include <algorithm>

#include "support/operation_fixture.h"

namespace mokuren::testing {
namespace {

using Strings = std::vector<std::string>;

// The archiver's answer to a call whose progress handler said stop.
constexpr std::int16_t kStopped = 14;

class OperationProgressTest : public OperationTest {
  protected:
    void SetUp() override {
        form.ArchivePath = "/arc/A.LZH";
        form.ReadmePath = "/tmp/readme.txt";
        form.ViewerPath = "/usr/bin/mousepad";
        window.dialog.fileName = "/out/X";
        list({"a/ONE.TXT", "a/TWO.TXT", "a/THREE.TXT"}, {0, 1, 2});
        // Each call reports, for each entry it names, half of the entry's 1000 bytes (the entry
        // named), then all of them; it stops when the handler says so. The entries follow the
        // folder argument ("x", "d"), or are the last word ("a").
        platform.unlhaHandler = [this](const std::string& command) -> FakePlatform::Answer {
            Strings words;
            for (std::size_t at = 0; at <= command.size();) {
                const std::size_t space = std::min(command.find(' ', at), command.size());
                words.push_back(command.substr(at, space - at));
                at = space + 1;
            }
            Strings names{words.back()};
            for (std::size_t w = 2; w < words.size(); ++w) {
                if (words[w].back() != '/') continue;
                names.assign(words.begin() + static_cast<std::ptrdiff_t>(w) + 1, words.end());
                break;
            }
            const std::uint64_t k = names.size();
            for (std::uint64_t j = 0; j < k; ++j) {
                for (std::uint64_t half : {1u, 2u}) {
                    reporting = true;
                    const bool go = platform.reportProgress(
                        {j + half / 2, k, j * 1000 + half * 500, k * 1000, names[j]});
                    reporting = false;
                    if (!go) return {kStopped, ""};
                }
            }
            return {0, ""};
        };
    }
    // Whether the window heard this figure line ("ENTRIES/TOTAL BYTES/TOTAL NAME").
    bool heard(const std::string& line) const {
        return std::find(window.operationCalls.begin(), window.operationCalls.end(), line) !=
               window.operationCalls.end();
    }
    bool reporting = false;  // inside an archiver call's report
};

TEST_F(OperationProgressTest, OneProgressOverAllCallsOfAnExtraction) {
    window.answerDialog("/out/X");
    form.ExtractSelected();
    ASSERT_EQ(platform.commands.size(), 1u);
    ASSERT_FALSE(window.operationCalls.empty());
    EXPECT_EQ(window.operationCalls.front(), "begin 3 3000 cancellable");
    EXPECT_EQ(window.operationCalls.back(), "end");
    // The second entry's half is the operation's 1,500 of 3,000 bytes, with one entry done.
    EXPECT_TRUE(heard("0/3 500/3000 a/ONE.TXT"));
    EXPECT_TRUE(heard("1/3 1500/3000 a/TWO.TXT"));
    EXPECT_TRUE(heard("3/3 3000/3000 a/THREE.TXT"));
    EXPECT_FALSE(platform.progressHandler) << "the handler outlived the operation";
    EXPECT_FALSE(window.operationActive);
}

// Cancel while the second entry is in hand: the call stops, no further call is made, no "err".
TEST_F(OperationProgressTest, CancelStopsTheCallInHandAndStartsNoOther) {
    struct Case {
        const char* what;
        std::function<void()> run;
        Strings commands;
        Strings windowCalls;  // besides the pointer
        Strings started = {};
    };
    const Case cases[] = {
        {"extract selected",
         [this] {
             window.answerDialog("/out/X");
             form.ExtractSelected();
         },
         {"x -c /arc/A.LZH /out/ a/ONE.TXT a/TWO.TXT a/THREE.TXT"},
         {}},
        // The rewrite was abandoned: every entry stays, and so does every line.
        {"delete",
         [this] { form.DeleteSelected(); },
         {"d /arc/A.LZH /out/ a/ONE.TXT a/TWO.TXT a/THREE.TXT"},
         {}},
        {"view",
         [this] { form.ViewSelected(); },
         {"x -c /arc/A.LZH /tmp/ a/ONE.TXT", "x -c /arc/A.LZH /tmp/ a/TWO.TXT"},
         {},
         {"start /usr/bin/mousepad|/tmp/a/ONE.TXT"}},
        {"add the command line's files",
         [this] {
             form.storeArgWords({"/in/ONE", "/in/a/TWO.TXT", "/in/THREE"});
             window.answerDialog("/out/NEW.LZH");
             form.AddArgFiles(3);
         },
         {"a /out/NEW.LZH /in/ONE", "a /out/NEW.LZH /in/a/TWO.TXT"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        list({"a/ONE.TXT", "a/TWO.TXT", "a/THREE.TXT"}, {0, 1, 2});
        platform.commands.clear();
        platform.calls.clear();
        window.operationCalls.clear();
        // The user presses Cancel while the second call runs.
        window.onUpdate = [this](const OperationProgress& p) {
            return !(reporting && p.entryName.ends_with("TWO.TXT"));
        };
        c.run();
        EXPECT_EQ(platform.commands, c.commands);
        Strings calls;
        for (const auto& call : window.calls)
            if (call.rfind("pointer", 0) != 0 && call.rfind("show", 0) != 0) calls.push_back(call);
        EXPECT_EQ(calls, c.windowCalls);  // no "message err"
        EXPECT_EQ(platform.callsStartingWith("start"), c.started);
        EXPECT_EQ(window.operationCalls.back(), "end");
        EXPECT_FALSE(window.operationActive);
    }
}

// Cancel between two calls (the user pressed it while the first one ended): no second call.
// A failure that is no cancel still shows "err".
TEST_F(OperationProgressTest, CancelBetweenCallsAndRealFailures) {
    platform.unlhaHandler = {};
    window.onUpdate = [this](const OperationProgress&) { return platform.commands.size() < 1; };
    form.ViewSelected();
    EXPECT_EQ(platform.commands.size(), 1u);
    EXPECT_TRUE(window.callsStartingWith("message").empty());

    platform.commands.clear();
    window.onUpdate = {};
    platform.answer(5);
    window.answerDialog("/out/X");
    form.ExtractSelected();
    EXPECT_EQ(platform.commands.size(), 1u);
    EXPECT_EQ(window.callsStartingWith("message"), Strings{"message err"});
}

// Extract all and the self-extractor make one call for the whole archive; its own figures are
// the operation's. A cancelled one shows no "err".
TEST_F(OperationProgressTest, OneCallForTheWholeArchive) {
    platform.unlhaHandler = [this](const std::string&) -> FakePlatform::Answer {
        if (!platform.reportProgress({2, 3, 2000, 3000, "a/THREE.TXT"})) return {kStopped, ""};
        return {0, ""};
    };
    window.answerDialog("/out/X");
    form.ExtractAll();
    EXPECT_EQ(window.operationCalls.front(), "begin 3 3000 cancellable");
    EXPECT_TRUE(heard("2/3 2000/3000 a/THREE.TXT"));

    window.onUpdate = [](const OperationProgress& p) { return p.entriesDone == 0; };
    for (auto run : {&Form1::ExtractAll, &Form1::File_Exe}) {
        window.calls.clear();
        window.answerDialog("/out/X.EXE");
        (form.*run)();
        EXPECT_TRUE(window.callsStartingWith("message").empty());
    }
    EXPECT_EQ(platform.commands.size(), 3u);
}

// The archiver waits for another program that writes the archive: the window hears so; giving
// up after the wait is still "err", a Cancel meanwhile is none.
TEST_F(OperationProgressTest, WaitingForAnotherProgramReachesTheWindow) {
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled" : "gave up");
        platform.unlhaHandler = [this](const std::string&) -> FakePlatform::Answer {
            ArchiverProgress waiting{0, 0, 0, 0, ""};
            waiting.waiting = true;
            for (int i = 0; i < 3; ++i)
                if (!platform.reportProgress(waiting)) return {kStopped, ""};
            return {13, ""};
        };
        window.onUpdate = [cancel](const OperationProgress& p) { return !(cancel && p.waiting); };
        window.calls.clear();
        window.operationCalls.clear();
        form.DeleteSelected();
        EXPECT_TRUE(heard("0/3 0/3000  waiting"));
        EXPECT_EQ(window.callsStartingWith("message"), cancel ? Strings{} : Strings{"message err"});
        EXPECT_EQ(platform.commands.size(), 1u);  // busy is not tried again in parts
        platform.commands.clear();
    }
}

// A listing shows the archiver's count as it goes and cannot be cancelled.
TEST_F(OperationProgressTest, ListingShowsItsCountAndIsNotCancellable) {
    platform.unlhaHandler = [this](const std::string&) -> FakePlatform::Answer {
        platform.reportProgress({256, 1000, 0, 0, ""});
        return {0, ""};
    };
    form.ListArchive();
    EXPECT_EQ(window.operationCalls.front(), "begin 0 0");
    EXPECT_TRUE(heard("256/1000 0/0 "));
    EXPECT_EQ(window.operationCalls.back(), "end");
}

}  // namespace
}  // namespace mokuren::testing
