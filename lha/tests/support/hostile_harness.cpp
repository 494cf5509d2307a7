// See hostile_harness.h.
#include "support/hostile_harness.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>

#include "lha/unlha.h"
#include "support/physical_path.h"

// The sanitizers reserve terabytes of address space for their shadow memory.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define MOKUREN_SHADOW_MEMORY 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
// The test for __has_feature stands in its own #if because a compiler without it could not parse
// the call in the same expression.
#define MOKUREN_SHADOW_MEMORY 1
#endif
#endif

namespace lha::test {
namespace {

constexpr const char kKeepText[] = "a bystander next to the destination\n";

// Sorted because readdir promises no order and callers compare whole lists. A folder that cannot
// be opened gives an empty list.
std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* e = ::readdir(dir)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Visits each entry before what lies below it, with paths relative to base. Because lstat does not
// follow links, a link to a folder is visited as a link and never entered, so the walk cannot
// leave base or loop.
void walk(const std::string& base, const std::string& relative,
          const std::function<void(const std::string&, const struct stat&)>& visit) {
    const std::string folder = relative.empty() ? base : base + "/" + relative;
    for (const auto& name : namesIn(folder)) {
        const std::string rel = relative.empty() ? name : relative + "/" + name;
        struct stat st {};
        if (::lstat((base + "/" + rel).c_str(), &st) != 0) continue;
        visit(rel, st);
        if (S_ISDIR(st.st_mode)) walk(base, rel, visit);
    }
}

std::string quoted(const std::string& path) {
    return "\"" + path + "\"";
}

}  // namespace

// The child's memory is its own, so the text returns through a pipe and the result as the exit
// status, which keeps only the low eight bits: -1 would arrive as 255.
GuardedRun runGuarded(const std::string& command, unsigned seconds, unsigned memoryCapMb) {
    GuardedRun run;
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        ADD_FAILURE() << "pipe: " << errno;
        return run;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeFds[0]);
#ifndef MOKUREN_SHADOW_MEMORY
        // Under a sanitizer only the peak RSS below is checked.
        const rlim_t cap = rlim_t{memoryCapMb} << 20;
        struct rlimit limit {
            cap, cap
        };
        ::setrlimit(RLIMIT_AS, &limit);
#else
        (void)memoryCapMb;
#endif
        ::alarm(seconds);
        std::string text;
        const std::int16_t code = UnLha(command, text);
        std::size_t at = 0;
        while (at < text.size()) {
            // A write may take only part of the text, so the loop goes on from where the last one
            // stopped.
            const ssize_t n = ::write(pipeFds[1], text.data() + at, text.size() - at);
            if (n <= 0) break;
            at += static_cast<std::size_t>(n);
        }
        ::_exit(code & 0xFF);
    }
    ::close(pipeFds[1]);
    char buffer[4096];
    ssize_t n;
    // Drained before wait4: a child with more text than the pipe holds would block in write while
    // the parent waited for it to exit.
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
        run.output.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    struct rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    // Linux reports ru_maxrss in KiB, so 51200 becomes 50.
    run.peakRssMb = usage.ru_maxrss / 1024;
    if (WIFEXITED(status)) {
        run.ended = true;
        run.code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        // The hang guard ends up here too, as SIGALRM; ended stays false and code stays -1.
        run.signal = WTERMSIG(status);
    }
    return run;
}

Scene::Scene(const Bytes& archive) : archiveBytes_(archive) {
    test::writeFile(this->archive(), archive);
    ::mkdir(outer().c_str(), 0755);
    ::mkdir(dest().c_str(), 0755);
    // Written before any command runs, so that expectNothingOutside can compare it with the same
    // text afterwards.
    test::writeFile(outer() + "/keep.txt", test::toBytes(kKeepText));
}

// The names are appended unquoted, so one string can carry several; the paths are quoted.
GuardedRun Scene::extract(const std::string& verb, const std::string& names) const {
    std::string command = verb + " " + quoted(archive()) + " " + quoted(dest() + "/");
    if (!names.empty()) command += " " + names;
    return runGuarded(command);
}

GuardedRun Scene::run(const std::string& verbAndSwitches) const {
    return runGuarded(verbAndSwitches + " " + quoted(archive()));
}

// The folder lists must match exactly, so a missing entry fails as well as an extra one. The lstat
// on dest notices if it was replaced by a link, even one to a folder.
void Scene::expectNothingOutside() const {
    EXPECT_EQ(namesIn(root_.path()), (std::vector<std::string>{"archive.lzh", "outer"}));
    EXPECT_EQ(namesIn(outer()), (std::vector<std::string>{"dest", "keep.txt"}));
    EXPECT_EQ(test::readFile(outer() + "/keep.txt"), test::toBytes(kKeepText));
    EXPECT_EQ(test::readFile(archive()), archiveBytes_) << "the archive itself changed";
    struct stat st {};
    ASSERT_EQ(::lstat(dest().c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode)) << "the destination is still a folder";
    walk(dest(), "", [&](const std::string& rel, const struct stat& entry) {
        if (!S_ISLNK(entry.st_mode)) return;
        const std::string link = dest() + "/" + rel;
        EXPECT_TRUE(physical::leadsInside(link, dest()))
            << rel << " leads out of dest, to " << physical::resolve(link);
    });
}

// A link named "a" is listed as "a@", with nothing below it even when it points to a folder.
std::vector<std::string> Scene::destTree() const {
    std::vector<std::string> tree;
    walk(dest(), "", [&](const std::string& rel, const struct stat& st) {
        tree.push_back(S_ISLNK(st.st_mode) ? rel + "@" : rel);
    });
    return tree;
}

Bytes archiveOf(const test::EntrySpec& entrySpec) {
    return test::ArchiveBuilder().add(entrySpec).build();
}

long baselinePeakRssMb() {
    return Scene(archiveOf(stored(2))).extract().peakRssMb;
}

// The entry is taken by value, so the change does not reach the caller's own.
EntrySpec with(EntrySpec s, const std::function<void(EntrySpec&)>& change) {
    change(s);
    return s;
}

EntrySpec stored(int level, std::string name) {
    return storedFile(std::move(name), "second entry\n", level);
}

std::ostream& operator<<(std::ostream& os, const HostileCase& c) {
    return os << c.name;
}

// The limit is measured afresh for each case: a baseline of 40 MB and an allowance of 64 give 104,
// and the peak must stay below that.
void expectContained(const HostileCase& c, long peakRssAboveBaselineMb) {
    const long peakRssLimitMb = baselinePeakRssMb() + peakRssAboveBaselineMb;
    Scene scene(c.archive());
    const GuardedRun x = scene.extract();
    // Stops here when the run was killed, since its code and the tree it left would mean nothing.
    ASSERT_TRUE(x.ended) << "killed by signal " << x.signal << "\n" << x.output.substr(0, 2000);
    EXPECT_EQ(x.code, c.expected) << x.output.substr(0, 2000);
    EXPECT_LT(x.peakRssMb, peakRssLimitMb);
    EXPECT_EQ(scene.destTree(), c.written) << x.output.substr(0, 2000);
    scene.expectNothingOutside();
    // These may report an error for a damaged archive; only the internal one is ruled out.
    for (const char* verb : {"l", "t"}) {
        const GuardedRun other = scene.run(verb);
        EXPECT_TRUE(other.ended) << verb << ": killed by signal " << other.signal;
        EXPECT_NE(other.code, lha::result::kInternal) << verb << other.output.substr(0, 2000);
        EXPECT_LT(other.peakRssMb, peakRssLimitMb) << verb;
    }
}

}  // namespace lha::test
