// Start-up: the viewer lookup with and without a text file, the probe file, the temporary path,
// the cursor mode, and what the command line leads to.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/form1.h"
#include "support/fake_platform.h"
#include "support/fake_window.h"

namespace mokuren {
namespace {

using testing::FakePlatform;
using testing::FakeWindow;

// Runs Form_Load against an in-memory window and platform, then checks what it left in the form
// and, through the platform's call log, in what order it asked. Scripted state has to be in place
// before Form_Load runs, because the folder, files, environment and command line are read during
// that call. The fixture declares window and platform ahead of the form, which is built from both.
// The table tests build new fakes for each case, so no log line or setting carries over to the
// next.
struct Startup : ::testing::Test {
    FakeWindow window;
    FakePlatform platform;
    Form1 form{window, platform};
};

TEST_F(Startup, WithATextFileTheLookupUsesIt) {
    platform.files = {"/home/user/memo.TXT", "/home/user/a.doc"};
    form.Form_Load();
    // The whole log is compared, so an extra call or a changed order fails. The pattern passes
    // over a.doc and matches memo.TXT despite its case. TMPDIR is asked for because TMP is unset.
    EXPECT_EQ(platform.calls, (std::vector<std::string>{"cwd", "find /home/user *.txt",
                                                        "findExecutable memo.TXT /home/user",
                                                        "env TMP", "env TMPDIR", "cursor 1"}));
    EXPECT_EQ(form.ViewerPath, "/usr/bin/mousepad");
    // Both files are still there: a text file that was found is only looked up, never deleted.
    EXPECT_EQ(platform.files.size(), 2u);
}

TEST_F(Startup, WithoutATextFileAProbeFileIsCreatedUsedAndDeleted) {
    form.Form_Load();
    // The probe has to exist while findExecutable is asked about it, so creation comes directly
    // before that call and deletion directly after.
    EXPECT_EQ(platform.calls,
              (std::vector<std::string>{"cwd", "find /home/user *.txt", "probe /home/user/test.txt",
                                        "findExecutable test.txt /home/user",
                                        "delete /home/user/test.txt", "env TMP", "env TMPDIR",
                                        "cursor 1"}));
    EXPECT_TRUE(platform.files.empty());
    EXPECT_EQ(platform.cursorMode, 1);
}

TEST_F(Startup, AnEntryNamedLikeTheProbeIsNeitherReplacedNorDeleted) {
    // Not an ordinary file, so the search skips it: a folder or a dangling link named test.txt.
    platform.others = {"/home/user/test.txt"};
    form.Form_Load();
    EXPECT_EQ(platform.callsStartingWith("probe"),
              (std::vector<std::string>{"probe /home/user/test.txt"}));
    EXPECT_EQ(platform.callsStartingWith("findExecutable"),
              (std::vector<std::string>{"findExecutable test.txt /home/user"}));
    // Deletion depends on the probe having been created by this run. Creation fails here, so the
    // entry named test.txt belongs to someone else and must stay.
    EXPECT_TRUE(platform.callsStartingWith("delete").empty());
    EXPECT_TRUE(platform.others.count("/home/user/test.txt"));
}

TEST_F(Startup, AFolderWhereTheProbeCannotBeCreatedIsNoError) {
    platform.probeCreatable = false;
    form.Form_Load();
    // The lookup goes ahead with the probe's name even though no such file exists, and its answer
    // is still used.
    EXPECT_EQ(form.ViewerPath, "/usr/bin/mousepad");
    EXPECT_TRUE(platform.callsStartingWith("delete").empty());
    EXPECT_TRUE(window.messages.empty());
}

TEST_F(Startup, TheRootFolderLosesItsSeparatorBeforeTheProbeName) {
    platform.cwd = "/";
    form.Form_Load();
    // The folder "/" is cut to "", so adding "/test.txt" gives "/test.txt" and not "//test.txt".
    // The same empty folder goes to findExecutable, hence the blank at the end of its log line.
    EXPECT_EQ(platform.callsStartingWith("probe"), (std::vector<std::string>{"probe /test.txt"}));
    EXPECT_EQ(platform.callsStartingWith("findExecutable"),
              (std::vector<std::string>{"findExecutable test.txt "}));
}

TEST_F(Startup, AnUnknownCurrentFolderGetsNoProbe) {
    platform.cwd = "";
    form.Form_Load();
    // An empty folder joined as in the root test would put the probe at /test.txt, in a folder
    // that was never the current one.
    EXPECT_TRUE(platform.callsStartingWith("probe").empty());
    EXPECT_EQ(form.ViewerPath, "/usr/bin/mousepad");
}

TEST_F(Startup, ViewerPathEndsAtANulAndMayBeEmpty) {
    // The length is given because a plain literal would stop at the NUL: 15 characters of path,
    // the NUL and 4 of junk make 20.
    platform.association = std::string("/usr/bin/viewer\0junk", 20);
    form.Form_Load();
    EXPECT_EQ(form.ViewerPath, "/usr/bin/viewer");

    FakeWindow window2;
    FakePlatform platform2;
    platform2.association = "";
    Form1 form2(window2, platform2);
    form2.Form_Load();
    EXPECT_EQ(form2.ViewerPath, "");
}

TEST(StartupTemporaryFolder, ReadmePath) {
    struct Case {
        std::map<std::string, std::string> env;
        std::string readme;
    };
    // TMP wins over TMPDIR, and /tmp is the fallback. A variable set to "" counts as unset, so the
    // next one is tried.
    const Case cases[] = {
        {{{"TMP", "/var/tmp"}}, "/var/tmp/readme.txt"},
        {{{"TMP", "/var/tmp/"}}, "/var/tmp//readme.txt"},  // as given: not normalised
        {{}, "/tmp/readme.txt"},
        {{{"TMP", ""}}, "/tmp/readme.txt"},
        {{{"TMPDIR", "/run/user/1000"}}, "/run/user/1000/readme.txt"},
        {{{"TMP", "/a"}, {"TMPDIR", "/b"}}, "/a/readme.txt"},
        {{{"TMP", ""}, {"TMPDIR", "/b"}}, "/b/readme.txt"},
    };
    for (const auto& c : cases) {
        FakeWindow window;
        FakePlatform platform;
        platform.env = c.env;
        Form1 form(window, platform);
        form.Form_Load();
        SCOPED_TRACE(c.readme);
        EXPECT_EQ(form.ReadmePath, c.readme);
    }
}

TEST(StartupCommandLine, WhatTheWordsLeadTo) {
    struct Case {
        std::vector<std::string> words;
        bool lists;       // ListArchive ran (its "l" command)
        int dialogShows;  // the Save As dialog of AddArgFiles
        std::string archivePath;
    };
    // A single word that names an archive is listed. Two words lead to the dialog even when both
    // are archives, and an empty second word still counts as a word, while a lone empty word
    // counts as none.
    const Case cases[] = {
        {{}, false, 0, ""},
        {{""}, false, 0, ""},
        {{"/home/user/ARC/DATA.LZH"}, true, 0, "/home/user/ARC/DATA.LZH"},
        {{"/home/user/arc/data.lzh"}, true, 0, "/home/user/arc/data.lzh"},
        {{"x.lzhbak"}, true, 0, "/home/user/x.lzhbak"},  // made whole in the current folder
        {{"/home/user/My Files/data.lzh"}, true, 0, "/home/user/My Files/data.lzh"},
        {{"/home/user/data.lha"}, true, 0, "/home/user/data.lha"},
        {{"memo.doc"}, false, 1, ""},
        {{"a.lzh", "b.lzh"}, false, 1, ""},
        {{"a.lzh", ""}, false, 1, ""},
    };
    for (const auto& c : cases) {
        FakeWindow window;
        FakePlatform platform;
        platform.words = c.words;
        // Cancelling ends the add path without an archive, which is why ArchivePath stays empty in
        // the dialog cases. Where no dialog opens, the answer is simply left over.
        window.cancelDialog();
        Form1 form(window, platform);
        form.Form_Load();
        SCOPED_TRACE(c.words.empty() ? "(none)" : c.words[0]);
        EXPECT_EQ(!platform.callsStartingWith("unlha whole l ").empty(), c.lists);
        EXPECT_EQ(static_cast<int>(window.dialogShows.size()), c.dialogShows);
        EXPECT_EQ(form.ArchivePath, c.archivePath);
        // Listing adds the archive path to the title, so the bare title holds only for cases that
        // list nothing.
        if (!c.lists) {
            EXPECT_EQ(window.windowTitle, "Mokuren MK4 16bit Ver.97.08");
        }
    }
}

TEST(StartupCommandLine, TheArchiveIsListedAfterTheCursorModeIsSet) {
    FakeWindow window;
    FakePlatform platform;
    platform.words = {"/home/user/My Files/DATA.LZH"};
    Form1 form(window, platform);
    form.Form_Load();
    const auto& calls = platform.calls;
    const auto cursor = std::find(calls.begin(), calls.end(), "cursor 1");
    ASSERT_NE(cursor, calls.end());
    // The search starts at the cursor call and must hit the last element, which proves both that
    // listing comes later and that no platform call follows it. The path is quoted because it
    // contains a blank.
    EXPECT_EQ(std::find(cursor, calls.end(), "unlha whole l \"/home/user/My Files/DATA.LZH\""),
              calls.end() - 1);
    EXPECT_EQ(window.windowTitle, "Mokuren MK4 16bit Ver.97.08  /home/user/My Files/DATA.LZH");
}

}  // namespace
}  // namespace mokuren
