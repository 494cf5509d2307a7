// The POSIX platform in a temporary folder: code page conversion, the file search, the probe
// file, the private folder for viewing, starting a program, and the XDG text-file association.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include <lha/codepage.h>

#include "platform/posix_platform.h"
#include "platform/xdg_association.h"

namespace mokuren {
namespace {

namespace fs = std::filesystem;

// A folder for one test, made on construction and removed with its contents at the end of the
// scope, also when an ASSERT returns early.
struct TempFolder {
    fs::path path;
    TempFolder() {
        // mkdtemp writes the final name over the X's, so it needs a writable buffer.
        std::string pattern = (fs::temp_directory_path() / "mokuren-test-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~TempFolder() {
        std::error_code ec;
        // A folder without its owner's rights could not be emptied, so they are added back first.
        // Both calls take an error code because a destructor must not throw.
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path, ec);
    }
    std::string str() const { return path.string(); }
};

// Missing parent folders are made and an existing file is overwritten, which the lookup tests use
// to swap a list. The permissions are set last and replace what the umask left.
void writeFile(const fs::path& path, const std::string& content,
               fs::perms perms = fs::perms::owner_read | fs::perms::owner_write) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << content;
    fs::permissions(path, perms);
}

TEST(PosixPlatform, FileSearchProbeAndDelete) {
    TempFolder dir;
    PosixPlatform platform({});
    // The platform takes and returns names in CP932, while the names on disk are UTF-8, so the
    // folder is kept in both forms.
    const std::string folder = *lha::utf8ToCp932(dir.str());
    EXPECT_EQ(platform.findFirstFile(folder, "*.txt"), "");
    fs::create_directory(dir.path / "folder.txt");
    writeFile(dir.path / ".hidden.txt", "x");
    writeFile(dir.path / "memo.doc", "x");
    EXPECT_EQ(platform.findFirstFile(folder, "*.txt"), "");
    writeFile(dir.path / "読む.TXT", "x");
    writeFile(dir.path / "zz.txt", "x");
    // Both names match, as the case of the extension does not count. "z" is 0x7A and the Japanese
    // name starts with a byte above 0x7F, so zz.txt comes first.
    EXPECT_EQ(platform.findFirstFile(folder, "*.txt"), "zz.txt");  // the smallest name: bytes order
    fs::remove(dir.path / "zz.txt");
    EXPECT_EQ(platform.findFirstFile(folder, "*.txt"), *lha::utf8ToCp932("読む.TXT"));

    const std::string probe = folder + "/test.txt";
    EXPECT_TRUE(platform.createProbeFile(probe));
    std::ifstream in(dir.path / "test.txt");
    std::string content((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(content, "\n");
    EXPECT_FALSE(platform.createProbeFile(probe));  // exists: left alone
    EXPECT_TRUE(platform.fileExists(probe));
    EXPECT_TRUE(platform.deleteFile(probe));
    EXPECT_FALSE(platform.fileExists(probe));
    EXPECT_FALSE(platform.deleteFile(probe));

    // A dangling link of that name is not followed.
    fs::create_symlink(dir.path / "elsewhere.txt", dir.path / "test.txt");
    // The probe was deleted above, so the link can take its name. An open that followed the link
    // would create elsewhere.txt.
    EXPECT_FALSE(platform.createProbeFile(probe));
    EXPECT_FALSE(fs::exists(dir.path / "elsewhere.txt"));

    // A folder where nothing can be created.
    fs::create_directory(dir.path / "ro");
    fs::permissions(dir.path / "ro", fs::perms::owner_read | fs::perms::owner_exec);
    // Root may write in spite of the mode, so the refusal can only be checked as an ordinary user.
    if (geteuid() != 0) {
        EXPECT_FALSE(platform.createProbeFile(folder + "/ro/test.txt"));
    }
}

TEST(PosixPlatform, PrivateFolderInASharedFolder) {
    TempFolder dir;
    PosixPlatform platform({});
    const std::string folder = *lha::utf8ToCp932(dir.str());
    // Private folder: used as it is.
    fs::permissions(dir.path, fs::perms::owner_all, fs::perm_options::replace);
    EXPECT_EQ(platform.privateFolderIn(folder), folder);

    // Shared with the sticky bit, as /tmp is: this user's own folder inside, mode 0700.
    fs::permissions(dir.path, fs::perms::all | fs::perms::sticky_bit, fs::perm_options::replace);
    const std::string mine = platform.privateFolderIn(folder);
    const std::string expected = folder + "/mokuren-" + std::to_string(getuid());
    EXPECT_EQ(mine, expected);
    struct stat st {};
    ASSERT_EQ(lstat(mine.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(platform.privateFolderIn(folder), expected);  // the second time finds it

    // A planted link or a folder others may write is refused.
    fs::remove(mine);
    fs::create_directory(dir.path / "target");
    fs::create_symlink(dir.path / "target", mine);
    // An empty result is a refusal; the shared folder is not handed back in its place.
    EXPECT_EQ(platform.privateFolderIn(folder), "");
    fs::remove(mine);
    fs::create_directory(mine);
    // This is a real folder with the right owner, so mode 0777 alone must be enough to refuse it.
    fs::permissions(mine, fs::perms::all, fs::perm_options::replace);
    EXPECT_EQ(platform.privateFolderIn(folder), "");
}

// A drag's folder: made 0700 under a fresh name, its items listed, and removed whole even where
// an extracted folder shuts its owner out; a link in it is removed, never followed.
TEST(PosixPlatform, TemporaryFolderItemsAndRemovingATree) {
    TempFolder base;
    PosixPlatform platform({});
    const std::string made = platform.makeTemporaryFolder(base.str(), "drag-");
    ASSERT_FALSE(made.empty());
    EXPECT_EQ(fs::path(made).parent_path(), base.path);
    EXPECT_EQ(fs::path(made).filename().string().substr(0, 5), "drag-");
    EXPECT_EQ(fs::status(made).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_NE(platform.makeTemporaryFolder(base.str(), "drag-"), made);

    writeFile(base.path / "outside" / "keep.txt", "keep");
    writeFile(fs::path(made) / "b.txt", "b");
    writeFile(fs::path(made) / "shut" / "deep" / "x.txt", "x");
    fs::create_symlink(base.path / "outside", fs::path(made) / "link");
    // The inner folder goes first: once shut has no rights left, an ordinary owner can no longer
    // reach deep to change it.
    fs::permissions(fs::path(made) / "shut" / "deep",
                    fs::perms::owner_read | fs::perms::owner_exec);
    fs::permissions(fs::path(made) / "shut", fs::perms::none);
    // The list holds one level only, as full paths in name order. The link is listed as itself,
    // and shut appears although its owner cannot enter it.
    EXPECT_EQ(platform.folderItems(made),
              (std::vector<std::string>{made + "/b.txt", made + "/link", made + "/shut"}));

    // To empty the tree as an ordinary user, removal has to give the owner's rights back on shut
    // before it can reach deep.
    EXPECT_TRUE(platform.removeTree(made));
    EXPECT_FALSE(fs::exists(fs::symlink_status(made)));
    EXPECT_TRUE(fs::exists(base.path / "outside" / "keep.txt"));
    EXPECT_TRUE(platform.removeTree(made));  // gone already
    EXPECT_TRUE(platform.folderItems(made).empty());
}

TEST(PosixPlatform, StartsAProgramWithoutAShellAndLeavesNoZombie) {
    TempFolder dir;
    // A shell would split this at the spaces, end the command at ";" and run the part in "$(...)".
    // As one argument it is only an odd file name.
    const std::string marker = (dir.path / "it ran; $(touch pwned)").string();
    ASSERT_TRUE(spawnDetached({"/usr/bin/touch", marker}));
    // The program runs on its own, so the file may appear after the call returns: up to 500 tries
    // of 10 ms, about 5 seconds.
    for (int i = 0; i < 500 && !fs::exists(marker); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(fs::exists(marker));
    EXPECT_FALSE(fs::exists("pwned"));
    EXPECT_FALSE(spawnDetached({"/nonexistent/program"}));
    EXPECT_FALSE(spawnDetached({"touch", marker}));  // not a full path
    EXPECT_FALSE(spawnDetached({}));
    // The reaper collects the child: no child of ours is left to wait for.
    for (int i = 0; i < 500; ++i) {
        // With WNOHANG the call returns 0 while a child is still running and fails with ECHILD
        // once this process has none, which ends the loop.
        if (waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
}

TEST(PosixPlatform, ArgumentsAndEnvironmentInCP932) {
    // The last word breaks off inside a three-byte UTF-8 character. It has no CP932 form, so it is
    // left out of the words and counted as unconvertible.
    PosixPlatform platform({"/home/user/My Files/データ.lzh", "plain", "bad\xE3\x81"});
    EXPECT_EQ(
        platform.commandLineWords(),
        (std::vector<std::string>{*lha::utf8ToCp932("/home/user/My Files/データ.lzh"), "plain"}));
    EXPECT_EQ(platform.unconvertibleArguments().size(), 1u);
    setenv("MOKUREN_TEST_VAR", "/tmp/テスト", 1);
    EXPECT_EQ(platform.environment("MOKUREN_TEST_VAR"), lha::utf8ToCp932("/tmp/テスト"));
    unsetenv("MOKUREN_TEST_VAR");
    EXPECT_EQ(platform.environment("MOKUREN_TEST_VAR"), std::nullopt);
}

TEST(XdgAssociation, splitExec) {
    struct Case {
        std::string exec;
        std::vector<std::string> words;
    };
    // Field codes such as %F and %c vanish with their word, %% becomes one %, and quotes hold a
    // word with spaces together; inside them a backslash makes the next quote plain text.
    const Case cases[] = {
        {"mousepad %F", {"mousepad"}},
        {"gedit --new-window %U", {"gedit", "--new-window"}},
        {"\"/opt/My Editor/edit\" -x %f", {"/opt/My Editor/edit", "-x"}},
        {"app --ratio=100%% %i %c %k", {"app", "--ratio=100%"}},
        {"app \"say \\\"hi\\\"\"", {"app", "say \"hi\""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exec);
        EXPECT_EQ(splitExec(c.exec), std::optional<std::vector<std::string>>(c.words));
    }
    // A line that cannot be split in full gives nothing, not the words read so far.
    EXPECT_EQ(splitExec("app \"unterminated"), std::nullopt);
}

// Lookups run on folders, variables and programs laid out under dir, so the machine's own
// associations play no part. env reads vars at each call, so a test may change files and variables
// between lookups.
struct XdgLookup : ::testing::Test {
    TempFolder dir;
    std::map<std::string, std::string> vars;
    XdgEnvironment env;

    void SetUp() override {
        const std::string root = dir.str();
        vars["XDG_CONFIG_HOME"] = root + "/config";
        vars["XDG_CONFIG_DIRS"] = root + "/etc";
        vars["XDG_DATA_HOME"] = root + "/data";
        vars["XDG_DATA_DIRS"] = root + "/share";
        vars["PATH"] = root + "/bin";
        for (const char* program : {"mousepad", "vim", "gedit"})
            writeFile(dir.path / "bin" / program, "#!/bin/sh\n", fs::perms::owner_all);
        env.getenv = [this](const std::string& name) -> std::optional<std::string> {
            auto it = vars.find(name);
            if (it == vars.end()) return std::nullopt;
            return it->second;
        };
        env.home = root;
    }
    void desktop(const std::string& where, const std::string& id, const std::string& body) {
        // Type=Application is added unless the body brings its own Type, so an entry of another
        // type does not end up with two Type lines.
        const bool typed = body.find("Type=") != std::string::npos;
        writeFile(dir.path / where / "applications" / id,
                  "[Desktop Entry]\n" + std::string(typed ? "" : "Type=Application\n") + body);
    }
    std::optional<std::string> program() {
        auto a = findAssociation("text/plain", env);
        return a ? std::optional<std::string>(a->program) : std::nullopt;
    }
};

TEST_F(XdgLookup, DefaultsFromMimeappsListSkippingTerminalPrograms) {
    // vim comes first in the default list but needs a terminal, so the next id is taken. Its
    // command is found through PATH, and %U leaves no argument behind.
    desktop("share", "vim.desktop", "Exec=vim %F\nTerminal=true\n");
    desktop("share", "org.xfce.mousepad.desktop", "Exec=mousepad %U\n");
    writeFile(dir.path / "config/mimeapps.list",
              "[Default Applications]\ntext/plain=vim.desktop;org.xfce.mousepad.desktop;\n");
    auto a = findAssociation("text/plain", env);
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->program, dir.str() + "/bin/mousepad");
    EXPECT_TRUE(a->arguments.empty());
}

TEST_F(XdgLookup, PrecedenceAddedAssociationsCacheAndNothing) {
    EXPECT_EQ(program(), std::nullopt);
    desktop("share", "gedit.desktop", "Exec=gedit --new-window %U\n");
    desktop("data", "mousepad.desktop", "Exec=mousepad\n");
    // Only the cache names a program for the type here. mousepad.desktop is installed too, but no
    // list ties it to text/plain yet.
    writeFile(dir.path / "share/applications/mimeinfo.cache",
              "[MIME Cache]\ntext/plain=gedit.desktop;\n");
    EXPECT_EQ(program(), dir.str() + "/bin/gedit");
    auto a = findAssociation("text/plain", env);
    EXPECT_EQ(a->arguments, std::vector<std::string>{"--new-window"});

    writeFile(dir.path / "etc/mimeapps.list",
              "[Added Associations]\ntext/plain=mousepad.desktop;\n");
    EXPECT_EQ(program(), dir.str() + "/bin/mousepad");

    // A user's removal beats a system's addition.
    writeFile(dir.path / "config/mimeapps.list",
              "[Removed Associations]\ntext/plain=mousepad.desktop;\n");
    EXPECT_EQ(program(), dir.str() + "/bin/gedit");

    // The desktop's own list comes first.
    vars["XDG_CURRENT_DESKTOP"] = "XFCE";
    // The file name uses the desktop's name in lower case. The removal in mimeapps.list still
    // stands, yet this default is read first and wins.
    writeFile(dir.path / "config/xfce-mimeapps.list",
              "[Default Applications]\ntext/plain=mousepad.desktop\n");
    EXPECT_EQ(program(), dir.str() + "/bin/mousepad");
}

TEST_F(XdgLookup, EntriesThatCannotRunAreSkipped) {
    // Each of the first five entries fails for one reason: it is hidden, its program is missing,
    // its path is relative, its TryExec program is missing, or it is not an application.
    desktop("share", "hidden.desktop", "Exec=mousepad\nHidden=true\n");
    desktop("share", "missing.desktop", "Exec=no-such-editor %f\n");
    desktop("share", "relative.desktop", "Exec=./mousepad\n");
    desktop("share", "tryexec.desktop", "Exec=mousepad\nTryExec=no-such-editor\n");
    desktop("share", "link.desktop", "Type=Link\nExec=mousepad\n");
    desktop("share", "org-gnome-gedit.desktop", "Exec=\"" + dir.str() + "/bin/gedit\" -s\n");
    writeFile(dir.path / "config/mimeapps.list",
              "[Default Applications]\ntext/plain=hidden.desktop;missing.desktop;relative.desktop;"
              "tryexec.desktop;link.desktop;\n");
    // The gedit entry could run but is not in the list, so nothing is found rather than some
    // installed program.
    EXPECT_EQ(program(), std::nullopt);
    // An id with dashes may live in a subfolder.
    fs::create_directories(dir.path / "share/applications/org/gnome");
    // The id stays org-gnome-gedit.desktop while the file becomes org/gnome/gedit.desktop, so the
    // dashes have to be tried as folders.
    fs::rename(dir.path / "share/applications/org-gnome-gedit.desktop",
               dir.path / "share/applications/org/gnome/gedit.desktop");
    writeFile(dir.path / "config/mimeapps.list",
              "[Default Applications]\ntext/plain=org-gnome-gedit.desktop\n");
    auto a = findAssociation("text/plain", env);
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->program, dir.str() + "/bin/gedit");
    EXPECT_EQ(a->arguments, std::vector<std::string>{"-s"});
}

}  // namespace
}  // namespace mokuren
