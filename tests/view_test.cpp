// ViewSelected against the fake window and platform: extraction into the temporary folder entry
// by entry, then the viewers started as argument vectors.
#include <gtest/gtest.h>

#include <deque>

#include "operations/operation_texts.h"
#include "operations/viewer_command.h"
#include "support/operation_fixture.h"

namespace mokuren::testing {
namespace {

using Strings = std::vector<std::string>;

// Drives ViewSelected through fakes and compares what they recorded with exact expected lists.
// SetUp gives the form its three paths and a list of three entries. A test then changes the list,
// the selection, a path or a fake's answer, runs the view, and reads platform.calls,
// platform.commands, platform.started and window.calls. The platform's recordings build up across
// views, so a test that views more than once clears those it compares before the next round. The
// last test needs no form: it checks directly how a viewer text is cut into arguments.
class ViewTest : public OperationTest {
  protected:
    void SetUp() override {
        form.ArchivePath = "/arc/DOCS.LZH";
        // The folder part is what counts here: entries are extracted into /tmp/, and the file name
        // readme.txt appears in no command.
        form.ReadmePath = "/tmp/readme.txt";
        form.ViewerPath = "/usr/bin/mousepad";
        list({"README.TXT", "doc/INSTALL", "NEWS"});
    }
    // The platform's calls that matter here, in order.
    Strings platformTrace() const {
        Strings out;
        // rfind with position 0 can match only at the start, so this is a prefix test. Calls of
        // other kinds are dropped, otherwise they would break the exact comparisons.
        for (const auto& call : platform.calls)
            if (call.rfind("unlha", 0) == 0 || call.rfind("start", 0) == 0 ||
                call.rfind("private", 0) == 0)
                out.push_back(call);
        return out;
    }
};

// The viewers start after the progress panel has gone, so that none covers it.
TEST_F(ViewTest, EachSelectedEntryIsExtractedInOrderThenTheViewersStart) {
    select({0, 1, 2, 3});  // the totals line too: it is never viewed
    form.ViewSelected();
    // One request for the private folder comes first, then all extractions, then all starts. The
    // entry doc/INSTALL keeps its subfolder, so its viewer gets /tmp/doc/INSTALL.
    EXPECT_EQ(platformTrace(), (Strings{
                                   "private /tmp/",
                                   "unlha 20000 x -c /arc/DOCS.LZH /tmp/ README.TXT",
                                   "unlha 20000 x -c /arc/DOCS.LZH /tmp/ doc/INSTALL",
                                   "unlha 20000 x -c /arc/DOCS.LZH /tmp/ NEWS",
                                   "start /usr/bin/mousepad|/tmp/README.TXT",
                                   "start /usr/bin/mousepad|/tmp/doc/INSTALL",
                                   "start /usr/bin/mousepad|/tmp/NEWS",
                               }));
    EXPECT_EQ(window.calls, (Strings{"pointer hourglass", "pointer default"}));
    EXPECT_EQ(window.operationCalls.back(), "end");
    // The handler must be empty again once the view is over, so no progress callback stays
    // installed on the platform.
    EXPECT_FALSE(platform.progressHandler);
}

// More than 16 viewers (folders do not count) are asked for once; Cancel views nothing.
TEST_F(ViewTest, ManyViewersAreAskedForFirst) {
    Strings paths{"doc/"};
    for (int i = 1; i <= 17; ++i) paths.push_back("doc/F" + std::to_string(i) + ".TXT");
    const std::string question = "17" + std::string(kManyViewersQuestion);
    struct Case {
        int selected;  // the first lines
        std::deque<bool> answers;
        Strings questions;
        std::size_t viewers;
    };
    // Both sides of the limit: 17 lines make 16 viewers and no question, 18 lines make 17 viewers
    // and one question. The number in the question is the count of files, not of selected lines.
    const Case cases[] = {
        {17, {}, {}, 16},  // the folder and 16 files
        {18, {false}, {"question " + question}, 0},
        {18, {true}, {"question " + question}, 17},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selected);
        std::vector<int> selection;
        for (int i = 0; i < c.selected; ++i) selection.push_back(i);
        list(paths, selection);
        platform.started.clear();
        platform.commands.clear();
        window.questionAnswers = c.answers;
        form.ViewSelected();
        EXPECT_EQ(window.callsStartingWith("question"), c.questions);
        EXPECT_EQ(platform.started.size(), c.viewers);
        // Extractions match viewers one to one, so a refused question must also stop the
        // extraction, not just the starts.
        EXPECT_EQ(platform.commands.size(), c.viewers);
        if (c.viewers == 0) {
            // The single call is the question itself, which shows that it is asked before the
            // pointer changes.
            EXPECT_EQ(window.calls.size(), 1u);  // no hourglass either
        }
    }
}

// Folder entries are never viewed: among files they are skipped, alone (a double-click on one)
// nothing happens and no temporary folder is made.
TEST_F(ViewTest, FolderEntriesAreSkipped) {
    list({"doc/", "doc/INSTALL", "src/"}, {0, 1, 2});
    form.ViewSelected();
    EXPECT_EQ(platformTrace(), (Strings{
                                   "private /tmp/",
                                   "unlha 20000 x -c /arc/DOCS.LZH /tmp/ doc/INSTALL",
                                   "start /usr/bin/mousepad|/tmp/doc/INSTALL",
                               }));
    list({"doc/", "doc/INSTALL"}, {0});
    // platformTrace reads the whole recording, so the calls of the first view have to go before an
    // empty trace can be expected.
    platform.calls.clear();
    form.List1_DblClick();
    EXPECT_EQ(platformTrace(), Strings{});
    // The double-click takes the same route as a view with files: the pointer still changes and is
    // restored.
    EXPECT_EQ(window.calls, (Strings{"pointer hourglass", "pointer default"}));
}

TEST_F(ViewTest, AFailedExtractionShowsErrAndStartsNoViewer) {
    select({0, 2});
    // Answers are used up in order: README.TXT gets 5, which counts as a failure, and NEWS gets 0.
    platform.answer(5);
    platform.answer(0);
    form.ViewSelected();
    // The failure does not end the run: the second entry is still extracted, and its viewer
    // starts.
    EXPECT_EQ(platform.commands.size(), 2u);
    EXPECT_EQ(platform.started, (std::vector<Strings>{{"/usr/bin/mousepad", "/tmp/NEWS"}}));
    EXPECT_EQ(window.calls, (Strings{"pointer hourglass", "message err", "pointer default"}));
}

TEST_F(ViewTest, NothingToViewTouchesNothingButThePointer) {
    struct Case {
        const char* what;
        Strings paths;
        bool withTotals;
        std::vector<int> selected;
    };
    // The totals line follows the entries, so its index equals the number of paths: 1 after A.TXT,
    // 0 when there are none.
    const Case cases[] = {
        {"nothing selected", {"A.TXT"}, true, {}},
        {"only the totals line", {"A.TXT"}, true, {1}},
        {"only a totals line", {}, true, {0}},
        {"empty list", {}, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.withTotals) {
            list(c.paths, c.selected);
        } else {
            // The exact comparison below needs window.calls to start empty. The other branch
            // relies on list() for that, this one has to clear it itself.
            form.clearList();
            window.calls.clear();
        }
        platform.calls.clear();
        form.ViewSelected();
        EXPECT_TRUE(platformTrace().empty());
        EXPECT_EQ(window.calls, (Strings{"pointer hourglass", "pointer default"}));
    }
}

TEST_F(ViewTest, TheTemporaryFolderComesFromReadmePath) {
    struct Case {
        std::string readmePath;
        std::string command;
        Strings argv;
    };
    // The folder keeps one trailing slash: /tmp//readme.txt gives /tmp/ and //readme.txt gives the
    // root. A folder with a space is quoted in the command text but stands bare in the viewer's
    // argument.
    const Case cases[] = {
        {"/tmp/readme.txt",
         "x -c /arc/DOCS.LZH /tmp/ README.TXT",
         {"/usr/bin/mousepad", "/tmp/README.TXT"}},
        {"/tmp//readme.txt",
         "x -c /arc/DOCS.LZH /tmp/ README.TXT",
         {"/usr/bin/mousepad", "/tmp/README.TXT"}},
        {"//readme.txt", "x -c /arc/DOCS.LZH / README.TXT", {"/usr/bin/mousepad", "/README.TXT"}},
        {"/home/u/my tmp/readme.txt",
         "x -c /arc/DOCS.LZH \"/home/u/my tmp/\" README.TXT",
         {"/usr/bin/mousepad", "/home/u/my tmp/README.TXT"}},
    };
    // Selected once for all rounds, which works because a view leaves the selection as it was.
    select({0});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.readmePath);
        platform.commands.clear();
        platform.started.clear();
        form.ReadmePath = c.readmePath;
        form.ViewSelected();
        EXPECT_EQ(platform.commands, Strings{c.command});
        EXPECT_EQ(platform.started, std::vector<Strings>{c.argv});
    }
}

TEST_F(ViewTest, ASharedTemporaryFolderIsReplacedByThePrivateOne) {
    // Given /tmp/, this returns /tmp/mokuren-1000 without a slash at the end. The commands below
    // expect one, so the form has to add it before joining entry names.
    platform.privateFolder = [](const std::string& folder) { return folder + "mokuren-1000"; };
    select({0, 1});
    form.ViewSelected();
    EXPECT_EQ(platform.callsStartingWith("private"), Strings{"private /tmp/"});  // asked once
    EXPECT_EQ(platform.commands, (Strings{
                                     "x -c /arc/DOCS.LZH /tmp/mokuren-1000/ README.TXT",
                                     "x -c /arc/DOCS.LZH /tmp/mokuren-1000/ doc/INSTALL",
                                 }));
    // The viewer's path must be built from the replaced folder too, or it would point to a file
    // that was not extracted there.
    EXPECT_EQ(platform.started.at(1),
              (Strings{"/usr/bin/mousepad", "/tmp/mokuren-1000/doc/INSTALL"}));
}

TEST_F(ViewTest, NoSafeFolderMeansOneErrAndNoExtraction) {
    // With no folder to extract into, the view stops before the first entry. That is why two
    // selected entries give a single err, and the pointer is still restored.
    platform.privateFolder = [](const std::string&) { return std::string(); };
    select({0, 1});
    form.ViewSelected();
    EXPECT_TRUE(platform.commands.empty());
    EXPECT_TRUE(platform.started.empty());
    EXPECT_EQ(window.calls, (Strings{"pointer hourglass", "message err", "pointer default"}));
}

TEST_F(ViewTest, NamesReachTheViewerAsOneArgumentEach) {
    // The association's fixed arguments come quoted like command texts.
    form.ViewerPath = "\"/opt/My Viewer/view\" \"--new-window\"";
    list({"a b; rm -rf ~.txt", "$(evil)\".txt"}, {0, 1});
    form.ViewSelected();
    // A quote inside a quoted name is doubled, so $(evil)".txt becomes "$(evil)"".txt", and it is
    // quoted although it has no space.
    EXPECT_EQ(platform.commands, (Strings{
                                     "x -c /arc/DOCS.LZH /tmp/ \"a b; rm -rf ~.txt\"",
                                     "x -c /arc/DOCS.LZH /tmp/ \"$(evil)\"\".txt\"",
                                 }));
    // Here each argument is a string of its own, so the names arrive unquoted and unchanged. The
    // quotes around the viewer's own parts are removed as well.
    EXPECT_EQ(platform.started,
              (std::vector<Strings>{
                  {"/opt/My Viewer/view", "--new-window", "/tmp/a b; rm -rf ~.txt"},
                  {"/opt/My Viewer/view", "--new-window", "/tmp/$(evil)\".txt"},
              }));
}

TEST_F(ViewTest, WithoutAnAssociationTheOwnViewerStandsIn) {
    form.ViewerPath.clear();
    select({0});
    form.ViewSelected();
    EXPECT_EQ(platform.started,
              (std::vector<Strings>{{"/usr/libexec/mokuren/viewer", "/tmp/README.TXT"}}));

    // No viewer at all, or one that cannot be started: the entry is extracted, then "err".
    for (bool ownViewerInstalled : {false, true}) {
        SCOPED_TRACE(ownViewerInstalled);
        platform.ownViewer = ownViewerInstalled ? "/usr/libexec/mokuren/viewer" : "";
        platform.startSucceeds = false;
        window.messages.clear();
        // The view above already recorded a command, which would spoil the count of one expected
        // in each round.
        platform.commands.clear();
        form.ViewSelected();
        EXPECT_EQ(platform.commands.size(), 1u);
        EXPECT_EQ(window.messages, Strings{"err"});
    }
}

TEST(ViewerArguments, CutsTheViewerAndAppendsTheFileWhole) {
    struct Case {
        std::string viewer;
        Strings argv;
    };
    // Spaces outside quotes separate arguments, and a doubled quote inside a quoted part stands
    // for one quote: "/opt/a ""q"" b/v" is the single argument /opt/a "q" b/v. Without a program
    // name the result is empty, and the file is not appended either.
    const Case cases[] = {
        {"/usr/bin/less", {"/usr/bin/less", "/t/a b"}},
        {"/usr/bin/gedit \"--new-window\"", {"/usr/bin/gedit", "--new-window", "/t/a b"}},
        {"\"/opt/a \"\"q\"\" b/v\"", {"/opt/a \"q\" b/v", "/t/a b"}},
        {"", {}},
        {"   ", {}},
        {"\"\" x", {}},  // an empty program name runs nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.viewer);
        // The file is passed unquoted and with a space, so the test would fail if it were joined
        // to the viewer text before the cutting.
        EXPECT_EQ(viewerArguments(c.viewer, "/t/a b"), c.argv);
    }
}

}  // namespace
}  // namespace mokuren::testing
