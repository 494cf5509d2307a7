// The program: the state of the main window and every event handler and operation, written
// against the window's and the system's ports. The Qt window calls the handlers from its events.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/fixed_text.h"
#include "app/platform_port.h"
#include "app/texts.h"
#include "app/window_port.h"
#include "archiver/command_text.h"
#include "catalogue/entry_catalogue.h"

namespace mokuren {

inline constexpr std::int16_t ARCHIVER_OUTPUT_SIZE = 20000;

// The program's texts are in app/texts.h; these four are used everywhere.
inline constexpr std::string_view kCreationTitle = text::kCreationTitle;
inline constexpr std::string_view kListingTitle = text::kListingTitle;  // + ArchivePath
inline constexpr std::string_view kErrorText = text::kErrorText;
inline constexpr std::string_view kHelpFile = text::kHelpFile;

// The command-line words: slots 1 to 20 as the program keeps them, and the words past the 20th,
// which are added to the archive too rather than dropped.
struct ArgWordTable {
    static constexpr int kSlots = 20;
    std::array<std::string, kSlots> slots;
    std::vector<std::string> beyond;

    // Word i, counted from 1 (slots first, then the words beyond them).
    std::string& operator[](int i) {
        return i <= kSlots ? slots[static_cast<std::size_t>(i - 1)]
                           : beyond[static_cast<std::size_t>(i - kSlots - 1)];
    }
    const std::string& operator[](int i) const {
        return i <= kSlots ? slots[static_cast<std::size_t>(i - 1)]
                           : beyond[static_cast<std::size_t>(i - kSlots - 1)];
    }
};

class Form1 {
  public:
    Form1(WindowPort& window, PlatformPort& platform) : window_(window), platform_(platform) {}

    // ---- Program state ----
    std::string ArchivePath;
    FixedText<ARCHIVER_OUTPUT_SIZE> OutputBuffer;
    std::int16_t OutputSize = 0;
    std::string ViewerPath;
    std::string ReadmePath;
    ArgWordTable ArgWords;

    // Full paths, exact sizes and positions beside each list line (index for index with List1).
    EntryCatalogue Entries;

    // ---- Start-up and command line (src/app/startup.cpp, src/app/command_line.cpp) ----
    // Runs once while the window is loaded, before it is first shown.
    void Form_Load();
    // Cuts `text` at single spaces into ArgWords from slot 1 on; returns the number of words.
    std::int16_t SplitArgs(std::string_view text);
    // Stores whole words (as the platform hands them over) into ArgWords; returns their number.
    std::int16_t storeArgWords(const std::vector<std::string>& words);
    // Asks for an archive and adds words 1..n to it.
    void AddArgFiles(std::int16_t n);
    // What start-up does with the command line's words: one naming an archive is listed, any
    // others are packed (AddArgFiles).
    void openOrPack(const std::vector<std::string>& words);
    // Files or folders dropped on the list (full paths): added to the open archive under their
    // own names, then listed again; with no archive open, as start-up does with them
    // (src/app/drop_files.cpp).
    void List1_Drop(const std::vector<std::string>& paths);

    // ---- The archiver call (src/archiver/archiver_call.cpp) ----
    // UnLha with OutputBuffer and OutputSize.
    std::int16_t UnLha(const std::string& command);
    // OutputSize := 20000 and OutputBuffer blanked: done once before an entry operation's calls.
    void prepareOutput();
    // The message box "err".
    void showError();

    // ---- Catalogue (src/catalogue/*.cpp) ----
    void ListArchive();
    // Appends the lines for the list text in OutputBuffer.
    void ParseListing();
    // The same for a given list text (ListArchive passes the whole text).
    void ParseListing(std::string_view text);
    // The list, always through these three so that Entries keeps in step with List1.
    void clearList();
    void appendLine(std::string line, std::optional<CatalogueEntry> entry);
    void removeLine(int index);
    void removeLines(const std::vector<int>& ascending);

    // ---- Path rules and the destination dialog (src/operations/path_rules.cpp) ----
    // Shows CMDialog1 as Save As; the chosen full path, or "" after Cancel or a failure.
    std::string ChooseFile(std::string_view initialName, std::string_view filter,
                           std::string_view initialFolder, std::string_view title);
    // The name to put in a command for list line `index`: the full stored path where the line
    // has one, else EntryName of its text.
    std::string EntryName(int index) const;
    // How a command addresses the entry of line `index` and nothing else: EntryName, or the
    // entry's position where another entry has the same path.
    EntrySelector entrySelector(int index) const;
    // The uncompressed size of line `index`'s entry (0 for a line without one).
    std::uint64_t entryBytes(int index) const;
    // The number and the uncompressed bytes of the entry lines (all, or the selected ones).
    std::pair<std::uint64_t, std::uint64_t> entryTotals(bool selectedOnly) const;
    // The name to propose in a dialog for line `index`: the file name without its folders.
    std::string entryFileName(int index) const;

    // ---- Many entries in one command (src/operations/entry_batches.cpp) ----
    // The selected entry lines (never the totals line), in list order.
    std::vector<int> selectedEntryLines() const;
    // `prefix` followed by the selectors of lines[from], lines[from + 1], ... up to lines[end - 1],
    // with `end` as far as kCommandTextLimit allows (one line at least). The selectors are those
    // of now: a deletion before it changes the positions they may use.
    std::string batchCommand(std::string_view prefix, const std::vector<int>& lines,
                             std::size_t from, std::size_t& end) const;

    // ---- Entry operations (src/operations/*.cpp) ----
    void ExtractSelected();
    void ExtractAll();
    void DeleteSelected();
    void ViewSelected();
    void File_Exe();

    // Extracts list lines `lines` into `folderSlash` (ending in its separator) under one
    // progress panel, "err" once for each command that fails; false when the user cancelled.
    bool extractLines(const std::vector<int>& lines, const std::string& folderSlash);

    // ---- Dragging lines out (src/operations/drag_entries.cpp) ----
    // A drag begins on the selected lines: their entries are extracted into a private folder of
    // their own and dragged from there.
    void List1_DragStart();
    // The program ends: the folders that drop targets took files from go.
    void Form_Unload();

    // ---- Window behaviours (src/ui/*.cpp, no Qt) ----
    void Form_Resize();                // list sizing: first show and every size change
    void List1_MouseDown(int button);  // context-menu rule; 2 is the right button
    void List1_DblClick() { ViewSelected(); }
    void FILES_Click();   // File-menu enabling rule, before the menu shows
    void EDIT_Click();    // Edit-menu enabling rule, before the menu shows
    void ALLSEL_Click();  // select all
    void copy_Click();    // header line and selected lines to the clipboard
    // The list's standard keys (src/ui/list_keys.cpp), which no menu item shows.
    enum class ListKey {
        SelectAll,    // Ctrl+A: as Edit > Select all
        Copy,         // Ctrl+C: as Edit > Copy
        View,         // Enter: as a double-click
        ContextMenu,  // the Menu key, Shift+F10: as a right-button press
    };
    void List1_KeyDown(ListKey key);

    // ---- Menu items ----
    void OPEN_Click();  // src/catalogue/open_archive.cpp
    void FREE_Click() { ExtractSelected(); }
    void ALLF_Click() { ExtractAll(); }
    void DEL_Click() { DeleteSelected(); }
    void READ_Click() { ViewSelected(); }
    void MKE_Click() { File_Exe(); }
    void FREE_P_Click() { ExtractSelected(); }
    void DEL_P_Click() { DeleteSelected(); }
    void READ_P_Click() { ViewSelected(); }

    // ---- Help, version, exit (src/app/help*.cpp) ----
    void BEGINH_Click();
    void KEYW_Click();
    void VARSION_Click();
    void END_Click();

    WindowPort& window() { return window_; }
    PlatformPort& platform() { return platform_; }

  private:
    // The entry lines that adding these names (grouped by the folder they come from) would
    // replace.
    std::size_t entriesReplacedBy(
        const std::vector<std::pair<std::string, std::vector<std::string>>>& byFolder) const;
    WindowPort& window_;
    PlatformPort& platform_;
    // Folders of drags that a target took: it may still be copying from them.
    std::vector<std::string> dragFolders_;
};

}  // namespace mokuren
