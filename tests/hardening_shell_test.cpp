// No shell anywhere: the source tree holds no system(), popen() or shell invocation, and the
// viewer gets an argument vector in which a hostile entry name is one argument that names
// exactly the extracted file (checked with the fakes, then end to end with a real program).
#include <gtest/gtest.h>

#include <lha/codepage.h>
#include <lha/command_text.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "archiver/command_text.h"
#include "platform/posix_platform.h"
#include "support/operation_fixture.h"

namespace mokuren::testing {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

const fs::path kSourceRoot = fs::path(__FILE__).parent_path().parent_path();

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The code without its comments (string literals stay: a shell command would be one).
std::string withoutComments(const std::string& code) {
    std::string out;
    bool inString = false;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (inString) {
            out += c;
            if (c == '\\' && i + 1 < code.size())
                out += code[++i];
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
            out += c;
        } else if (code.compare(i, 2, "//") == 0) {
            while (i < code.size() && code[i] != '\n') ++i;
            out += '\n';
        } else if (code.compare(i, 2, "/*") == 0) {
            const std::size_t end = code.find("*/", i + 2);
            i = end == std::string::npos ? code.size() : end + 1;
        } else {
            out += c;
        }
    }
    return out;
}

bool isWordByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The first way of starting a shell in `code`, or "".
std::string shellUse(const std::string& code) {
    // Calls of the C library's shells (not members such as x.system()).
    for (const char* call : {"system", "popen", "wordexp"}) {
        const std::size_t length = std::strlen(call);
        for (std::size_t at = code.find(call); at != std::string::npos;
             at = code.find(call, at + 1)) {
            const char before = at == 0 ? ' ' : code[at - 1];
            if (isWordByte(before) || before == '.' || before == '>') continue;
            std::size_t next = at + length;
            while (next < code.size() && (code[next] == ' ' || code[next] == '\t')) ++next;
            if (next < code.size() && code[next] == '(') return call + std::string("(");
        }
    }
    // A shell started by hand, and Qt's helpers that go through one.
    for (const char* text : {"\"/bin/sh\"", "\"/bin/bash\"", "\"/bin/dash\"", "\"sh\"", "\"bash\"",
                             "QProcess::execute", "startCommand"}) {
        if (code.find(text) != std::string::npos) return text;
    }
    for (std::size_t at = code.find("sh -c"); at != std::string::npos;
         at = code.find("sh -c", at + 1)) {
        const std::size_t start = at >= 2 && code.compare(at - 2, 2, "ba") == 0 ? at - 2 : at;
        if (start == 0 || !isWordByte(code[start - 1])) return "sh -c";
    }
    return {};
}

TEST(NoShell, SourceTreeStartsNoShell) {
    ASSERT_TRUE(fs::exists(kSourceRoot / "lha" / "src")) << kSourceRoot;
    // The scan itself finds what it looks for.
    EXPECT_EQ(shellUse("int r = std::system(cmd);"), "system(");
    EXPECT_EQ(shellUse("FILE* f = popen (\"ls\", \"r\");"), "popen(");
    EXPECT_EQ(shellUse("execl(\"/bin/sh\", \"sh\", \"-c\", text, nullptr);"), "\"/bin/sh\"");
    EXPECT_EQ(shellUse("args << \"bash -c 'x'\";"), "sh -c");
    EXPECT_EQ(shellUse("os.system(); filesystem(x); fresh -c"), "");
    std::size_t scanned = 0;
    for (const char* top : {"src", "lha", "tests"}) {
        for (const auto& e : fs::recursive_directory_iterator(kSourceRoot / top)) {
            const auto ext = e.path().extension();
            if (!e.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
            if (fs::equivalent(e.path(), fs::path(__FILE__))) continue;  // names the patterns
            ++scanned;
            EXPECT_EQ(shellUse(withoutComments(readAll(e.path()))), "") << e.path();
        }
    }
    EXPECT_GT(scanned, 50u);
}

// Names that a shell would take apart, and one that looks like an option.
const Strings kHostileNames = {
    "-rf",
    "--help",
    "with space.txt",
    "quote\"d.txt",
    "it's.txt",
    "$(touch pwned).txt",
    "`touch pwned`.txt",
    "a;touch pwned.txt",
    "a|touch pwned.txt",
    "a&b>c<d.txt",
    "new\nline.txt",
    "*glob?[x].txt",
};

class HostileViewerFake : public OperationTest {};

TEST_F(HostileViewerFake, EachNameIsOneArgumentForTheEngineAndTheViewer) {
    form.ArchivePath = "/arc/A.LZH";
    form.ReadmePath = "/home/u/tmp/readme.txt";
    form.ViewerPath = "/usr/bin/mousepad --new-window";
    list(kHostileNames);
    for (std::size_t i = 0; i < kHostileNames.size(); ++i) {
        const std::string& name = kHostileNames[i];
        SCOPED_TRACE(name);
        window.selected.assign(window.lines.size(), false);
        window.selected.at(i) = true;
        platform.commands.clear();
        platform.started.clear();
        form.ViewSelected();
        ASSERT_EQ(platform.commands.size(), 1u);
        // The engine cuts the command into exactly the verb, its one switch, the archive, the
        // folder (ending in its separator) and one name, none of them but "-c" a switch.
        const std::vector<lha::Token> tokens = lha::tokenize(platform.commands[0]);
        ASSERT_EQ(tokens.size(), 5u);
        EXPECT_EQ(tokens[0].text, "x");
        EXPECT_EQ(tokens[1].text, "-c");
        EXPECT_TRUE(tokens[1].isSwitch());
        EXPECT_EQ(tokens[2].text, "/arc/A.LZH");
        EXPECT_EQ(tokens[3].text, "/home/u/tmp/");
        for (std::size_t t = 2; t < tokens.size(); ++t) EXPECT_FALSE(tokens[t].isSwitch());
        // The name stands for exactly this entry ("*" and "?" in it as escapes).
        EXPECT_EQ(lha::cp932ExactToUtf8(tokens[4].text), name);
        // The viewer gets the extracted file as one argument, starting with the folder: a
        // leading "-" cannot reach it as an option.
        EXPECT_EQ(
            platform.started,
            (std::vector<Strings>{{"/usr/bin/mousepad", "--new-window", "/home/u/tmp/" + name}}));
    }
}

// The real engine and the real POSIX platform. The "viewer" is install(1), which copies the
// file it is given into a folder of ours: the copy shows which file the viewer opened, and a
// shell anywhere on the way would have run the names' commands.
TEST(HostileViewerEndToEnd, TheViewerOpensExactlyTheExtractedFile) {
    const char* install = "/usr/bin/install";
    if (::access(install, X_OK) != 0) GTEST_SKIP() << "no " << install;
    std::string pattern = (fs::temp_directory_path() / "mokuren-hard-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path root = pattern;
    const fs::path sources = root / "src", tmp = root / "tmp", copies = root / "copies";
    for (const auto& p : {sources, tmp, copies}) fs::create_directories(p);
    fs::permissions(tmp, fs::perms::owner_all, fs::perm_options::replace);

    // Every name but the line feed, which the engine refuses to write.
    Strings names;
    for (const auto& n : kHostileNames)
        if (n.find('\n') == std::string::npos) names.push_back(n);
    PosixPlatform platform({});
    const fs::path previous = fs::current_path();
    fs::current_path(sources);
    const std::string archive = (root / "H.LZH").string();
    for (const auto& name : names) {
        std::ofstream(sources / name, std::ios::binary) << "contents of " << name << "\n";
        std::string output;
        ASSERT_EQ(platform.UnLha(addCommand(archive, name), output), 0) << name << ": " << output;
    }
    fs::current_path(root);  // where a shell's "touch pwned" would land

    FakeWindow window;
    Form1 form{window, platform};
    form.ArchivePath = archive;
    form.ListArchive();
    ASSERT_TRUE(window.messages.empty());
    form.ReadmePath = (tmp / "readme.txt").string();
    form.ViewerPath = std::string(install) + " -m 600 -t " + copies.string();
    window.selected.assign(window.lines.size(), false);
    for (std::size_t i = 0; i + 1 < window.lines.size(); ++i) window.selected[i] = true;
    form.ViewSelected();
    EXPECT_TRUE(window.messages.empty());

    // The viewers run detached; wait for their copies (a hang guard, not a speed check).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    auto copied = [&] {
        std::size_t n = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(copies)) ++n;
        return n;
    };
    // install(1) creates its copy before it fills it: wait for the contents, not the names.
    auto allCopied = [&] {
        for (const auto& name : names)
            if (readAll(copies / name) != "contents of " + name + "\n") return false;
        return true;
    };
    while (!allCopied() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(readAll(copies / name), "contents of " + name + "\n");
        EXPECT_EQ(readAll(tmp / name), "contents of " + name + "\n");
    }
    EXPECT_EQ(copied(), names.size());
    for (const auto& where : {root, sources, tmp, copies, previous})
        EXPECT_FALSE(fs::exists(where / "pwned")) << "a shell ran in " << where;
    fs::current_path(previous);
    std::error_code ignored;
    fs::remove_all(root, ignored);
}

}  // namespace
}  // namespace mokuren::testing
