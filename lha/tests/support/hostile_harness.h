// Running a command over a hostile archive: in a forked child with a hang guard and a memory
// cap, in a scratch layout that shows any write outside the destination folder.
//
//   ROOT/archive.lzh       the archive (must stay byte-identical)
//   ROOT/outer/keep.txt    a bystander file (must stay as it was)
//   ROOT/outer/dest/       the destination
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "support/archive_builder.h"

namespace lha::test {

struct GuardedRun {
    int code = -1;       // UnLha's result, or -1 when the child did not exit normally
    bool ended = false;  // false: killed by the hang guard or a signal
    int signal = 0;      // the signal that ended the child, if any
    long peakRssMb = 0;  // the child's peak resident memory
    std::string output;  // UnLha's output text
};

// Runs UnLha(command) in a child process. The child is killed after `seconds`; outside
// sanitizer builds its address space is capped at `memoryCapMb`.
GuardedRun runGuarded(const std::string& command, unsigned seconds = 120,
                      unsigned memoryCapMb = 768);

class Scene {
  public:
    explicit Scene(const Bytes& archive);
    std::string archive() const { return root_.path() + "/archive.lzh"; }
    std::string outer() const { return root_.path() + "/outer"; }
    std::string dest() const { return root_.path() + "/outer/dest"; }
    std::string inDest(const std::string& relative) const { return dest() + "/" + relative; }

    // "x -c" (or `verb`) of the whole archive into dest/.
    GuardedRun extract(const std::string& verb = "x -c", const std::string& names = "") const;
    GuardedRun run(const std::string& verbAndSwitches) const;  // "t", "l": archive only

    // Fails the test when anything outside dest/ was created or changed, or a link below dest/
    // leads out of it.
    void expectNothingOutside() const;

    // Relative paths of everything below dest/ ("a", "a/b.txt"), sorted; links marked "@".
    std::vector<std::string> destTree() const;

  private:
    test::TempDir root_;
    Bytes archiveBytes_;
};

// Shortcuts for archives with one entry.
Bytes archiveOf(const test::EntrySpec& entrySpec);

// The peak memory of "x -c" over a small one-entry archive, run now: a child starts with what
// this process holds at the time, and sanitizers add hundreds of MB to every run, so a bound on a
// hostile run's memory is this plus what the hostile input may cost at most.
long baselinePeakRssMb();

// `s` after `change`: a case's entry differs from a plain one in one field or two.
EntrySpec with(EntrySpec s, const std::function<void(EntrySpec&)>& change);
// A small stored entry at header `level`, the good entry a hostile one follows or precedes.
EntrySpec stored(int level, std::string name = "second.txt");

// One hostile archive of a table and what "x -c" of it must give.
struct HostileCase {
    std::string name;  // the test's name; for a published fault, its class
    std::function<Bytes()> archive;
    int expected;                      // result of "x -c"
    std::vector<std::string> written;  // what dest/ holds afterwards
};
std::ostream& operator<<(std::ostream& os, const HostileCase& c);

// "x -c" of the case's archive ends with its result, leaves dest/ as the case says and nothing
// outside changed; "l" and "t" end too, without an internal error; each stays within
// `peakRssAboveBaselineMb` of baselinePeakRssMb(), whatever the headers claim.
void expectContained(const HostileCase& c, long peakRssAboveBaselineMb);

}  // namespace lha::test
