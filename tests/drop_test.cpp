// Files dropped on the list: added to the open archive under their own names, one command per
// folder they come from, then listed again; with no archive open, what start-up does with them.
#include <gtest/gtest.h>

#include "operations/operation_texts.h"
#include "support/operation_fixture.h"

namespace mokuren::testing {
namespace {

using Strings = std::vector<std::string>;

class DropTest : public OperationTest {
  protected:
    // The folders the commands ran from and the commands, in order.
    Strings trace() const {
        Strings out;
        for (const auto& call : platform.calls)
            if (call.rfind("in ", 0) == 0 || call.rfind("unlha ", 0) == 0) out.push_back(call);
        return out;
    }
};

TEST_F(DropTest, FilesAreAddedFromTheirFoldersThenTheArchiveIsListedAgain) {
    struct Case {
        std::string archive;
        Strings dropped;
        std::vector<std::int16_t> results;
        Strings trace;
        std::size_t errors;
    };
    const Case cases[] = {
        {"/arc/A.LZH",
         {"/home/u/a.txt", "/home/u/docs/", "/tmp/my file.txt", "/home/u/b.lzh"},
         {},
         {"in /home/u", "unlha 20000 a /arc/A.LZH a.txt docs", "in /tmp",
          "unlha 20000 a /arc/A.LZH \"my file.txt\"", "in /home/u",
          "unlha 20000 a /arc/A.LZH b.lzh", "unlha whole l /arc/A.LZH"},
         0},
        // An archive named relative to the program's folder is named in full; a file of the
        // root folder is added from there. A failed command shows "err" once and the rest go on.
        {"arc/A.LZH",
         {"/x.txt", "/home/u/y.txt", "/home/u/z.txt"},
         {7, 0},
         {"in /", "unlha 20000 a /home/user/arc/A.LZH x.txt", "in /home/u",
          "unlha 20000 a /home/user/arc/A.LZH y.txt z.txt", "unlha whole l arc/A.LZH"},
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.archive);
        platform.calls.clear();
        window.messages.clear();
        for (const std::int16_t r : c.results) platform.answer(r);
        form.ArchivePath = c.archive;
        form.List1_Drop(c.dropped);
        EXPECT_EQ(trace(), c.trace);
        EXPECT_EQ(window.messages.size(), c.errors);
        EXPECT_EQ(window.callsStartingWith("pointer").back(), "pointer default");
    }
}

// With no archive open, one archive dropped is listed; other files are packed into an archive
// chosen in the Save As dialog, as when the program starts with them.
TEST_F(DropTest, WithNoArchiveOpenTheFilesDoWhatTheyDoOnTheCommandLine) {
    form.List1_Drop({"/home/u/DATA.lzh"});
    EXPECT_EQ(form.ArchivePath, "/home/u/DATA.lzh");
    EXPECT_EQ(platform.commands, Strings{"l /home/u/DATA.lzh"});

    form.ArchivePath.clear();
    platform.commands.clear();
    window.answerDialog("/out/NEW.LZH");
    form.List1_Drop({"/home/u/a.txt", "/home/u/b.lzh"});
    EXPECT_EQ(window.callsStartingWith("show"), Strings{"show save"});
    EXPECT_EQ(platform.commands,
              (Strings{"a /out/NEW.LZH /home/u/a.txt", "a /out/NEW.LZH /home/u/b.lzh"}));
    EXPECT_TRUE(form.ArchivePath.empty());
}

// Cancel stops before the next folder's command; the archive is listed as it is now.
TEST_F(DropTest, CancelAddsNoMoreAndStillListsTheArchive) {
    form.ArchivePath = "/arc/A.LZH";
    window.onUpdate = [this](const OperationProgress&) { return platform.commands.empty(); };
    form.List1_Drop({"/a/one.txt", "/b/two.txt"});
    EXPECT_EQ(platform.commands, (Strings{"a /arc/A.LZH one.txt", "l /arc/A.LZH"}));
    EXPECT_TRUE(window.messages.empty());
}

// An entry that the add would replace is counted and asked about: README.TXT by its name, both
// entries below a dropped folder "docs", none for "DOC" or "README" (a name is matched whole).
TEST_F(DropTest, EntriesOfTheSameNameAreCountedAndAskedAboutFirst) {
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok);
        form.ArchivePath = "/arc/A.LZH";
        list({"README.TXT", "docs/", "docs/guide.txt", "DOC", "src/README.TXT"});
        platform.calls.clear();
        window.questionAnswers = {ok};
        form.List1_Drop({"/x/README.TXT", "/y/docs/", "/y/README"});
        EXPECT_EQ(window.callsStartingWith("question"),
                  (Strings{"question 3" + std::string(kReplaceByDropQuestion)}));
        EXPECT_EQ(trace().size(), ok ? 5u : 0u);  // two folders, two adds, the listing
        EXPECT_EQ(window.callsStartingWith("pointer").size(), ok ? 4u : 0u);
    }
    // Nothing of the same name: no question.
    window.calls.clear();
    form.List1_Drop({"/x/NEW.TXT"});
    EXPECT_TRUE(window.callsStartingWith("question").empty());
}

}  // namespace
}  // namespace mokuren::testing
