// Dragging lines out against the fake window and platform: what a drag of selected lines
// extracts, hands over and tidies up.
#include <gtest/gtest.h>

#include "support/operation_fixture.h"

namespace mokuren::testing {
namespace {

using Strings = std::vector<std::string>;

// Three entries are listed, so the totals line has index 3. ReadmePath lies in /tmp, and the drag
// folder is made in that same folder.
class DragTest : public OperationTest {
  protected:
    // The name keeps the XXXXXX that a real mkdtemp would replace, so whole call texts can be
    // compared.
    const std::string folder = "/tmp/mokuren-drag-XXXXXX";
    void SetUp() override {
        form.ArchivePath = "/arc/FOO.LZH";
        form.ReadmePath = "/tmp/readme.txt";
        list({"README.TXT", "docs/MANUAL.DOC", "SRC.C"});
        // Only the top level is handed over: MANUAL.DOC lies inside docs, so the folder is the
        // dragged item, not the file.
        platform.folderContents[folder] = {folder + "/README.TXT", folder + "/docs"};
    }
};

TEST_F(DragTest, SelectedEntriesAreExtractedIntoAFolderOfTheirOwnAndItsItemsDragged) {
    select({0, 1, 3});  // the totals line is no entry
    form.List1_DragStart();
    // The order matters: the parent folder is checked before a new one is made in it, and the
    // items are read only once the extraction has filled it.
    EXPECT_EQ(platform.calls,
              (Strings{"private /tmp/", "mktemp /tmp/ mokuren-drag-",
                       "unlha 20000 x -c /arc/FOO.LZH " + folder + "/ README.TXT docs/MANUAL.DOC",
                       "items " + folder}));
    EXPECT_EQ(window.callsStartingWith("drag"),
              (Strings{"drag " + folder + "/README.TXT|" + folder + "/docs"}));
    EXPECT_EQ(window.operationCalls.front(), "begin 2 2000 cancellable");

    // Taken: the target may still be copying, so the folder stays until the program ends.
    platform.calls.clear();
    form.Form_Unload();
    EXPECT_EQ(platform.calls, (Strings{"rmtree " + folder}));
    platform.calls.clear();
    // The first unload also forgot the folder it removed, so a second unload has nothing to do.
    form.Form_Unload();
    EXPECT_TRUE(platform.calls.empty());
}

TEST_F(DragTest, AFolderNobodyTookOrACancelledExtractionGoesAtOnce) {
    select({2});
    window.dragTaken = false;
    form.List1_DragStart();
    EXPECT_EQ(platform.calls.back(), "rmtree " + folder);

    platform.calls.clear();
    window.calls.clear();
    // Returning false from a progress update is how a cancel reaches the operation, which then
    // ends with neither a drag nor an error box.
    window.onUpdate = [](const OperationProgress&) { return false; };
    form.List1_DragStart();
    EXPECT_TRUE(window.callsStartingWith("drag").empty());
    EXPECT_TRUE(window.callsStartingWith("message").empty());
    EXPECT_EQ(platform.calls.back(), "rmtree " + folder);
    form.Form_Unload();  // nothing was kept
    // The count covers everything since the calls were cleared: one removal by the cancelled drag,
    // none by the unload.
    EXPECT_EQ(platform.callsStartingWith("rmtree").size(), 1u);
}

TEST_F(DragTest, AFailedEntryShowsErrAndWhatCameOutIsStillDragged) {
    select({0, 1});
    // A nonzero result marks the command as failed, yet the folder is still read for whatever did
    // come out.
    platform.answer(5);
    platform.folderContents[folder] = {folder + "/README.TXT"};
    form.List1_DragStart();
    EXPECT_EQ(window.callsStartingWith("message"), (Strings{"message err"}));
    EXPECT_EQ(window.callsStartingWith("drag"), (Strings{"drag " + folder + "/README.TXT"}));

    // Nothing came out at all: no drag, nothing kept.
    platform.folderContents.clear();
    platform.calls.clear();
    window.calls.clear();
    form.List1_DragStart();
    EXPECT_TRUE(window.callsStartingWith("drag").empty());
    EXPECT_EQ(platform.calls.back(), "rmtree " + folder);
}

TEST_F(DragTest, WithoutASelectionOrAPrivateFolderNothingIsExtracted) {
    select({3});  // the totals line only
    form.List1_DragStart();
    EXPECT_TRUE(platform.calls.empty());
    EXPECT_TRUE(window.calls.empty());

    select({0});
    platform.temporaryFolderFails = true;
    form.List1_DragStart();
    EXPECT_TRUE(platform.commands.empty());
    EXPECT_EQ(window.callsStartingWith("message"), (Strings{"message err"}));

    platform.calls.clear();
    // An empty string means no private folder is available. The temporary folder is still set to
    // fail, so the absent mktemp call is what proves that the drag stopped one step earlier.
    platform.privateFolder = [](const std::string&) { return std::string(); };
    form.List1_DragStart();
    EXPECT_TRUE(platform.callsStartingWith("mktemp").empty());
    EXPECT_TRUE(platform.commands.empty());
}

}  // namespace
}  // namespace mokuren::testing
