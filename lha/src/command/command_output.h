// What a command writes back: the output text, the result it settles on, and progress reports.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "lha/unlha.h"

namespace lha {

// How every output text shows names: bytes below 0x20, 0x7F and bytes that are not part of a
// CP932 character as \xNN, never raw (a name may hold a terminal's escape sequence); \u{X}
// escapes of exact CP932 text stay as they are. `escapeBackslash` also writes every other 0x5C
// as \x5C (the list's path field, so that each backslash left in it starts an escape). Line
// feeds in `text` are escaped too: callers add the ones that end lines.
std::string escapeOutputText(std::string_view text, bool escapeBackslash = false);

class CommandOutput {
  public:
    // Appends text (CP932 bytes) to the output.
    void write(std::string_view text) { text_.append(text); }
    // Appends one line and a line feed; the line is shown with escapeOutputText().
    void line(std::string_view text) {
        text_.append(escapeOutputText(text));
        text_.push_back('\n');
    }
    // Records a failure: `message` becomes a line of the output ("name: what failed"). The
    // command's result is the code of its first failure; later ones are only reported. Returns
    // that result, so a verb can end with `return output.fail(...)`.
    std::int16_t fail(std::int16_t code, std::string_view message);

    std::int16_t result() const { return result_; }
    const std::string& text() const { return text_; }
    std::string& text() { return text_; }

    // Progress: totals first, then the entry in hand and done counts; the callback is called
    // now and then while cursor mode is 1 (see unlha.h). Its answer may ask the command to
    // stop: from then on cancelled() is true and progressBytes returns false, which is how
    // the data being decoded or copied stops.
    void progressStart(std::uint64_t entriesTotal, std::uint64_t bytesTotal);
    void progressEntry(std::string_view name);
    bool progressBytes(std::uint64_t bytes);
    void progressEntryDone();
    void progressFinish();
    bool cancelled() const { return cancelled_; }
    // Ends a command that stopped on request: result kCancelled and the line "cancelled".
    std::int16_t stopCancelled();

  private:
    void report(bool force);

    std::string text_;
    std::int16_t result_ = result::kOk;
    Progress progress_;
    std::string entryName_;
    bool cancelled_ = false;
    std::uint64_t bytesAtLastReport_ = 0;
    std::uint64_t entriesAtLastReport_ = 0;
    std::chrono::steady_clock::time_point lastReport_;
};

}  // namespace lha
