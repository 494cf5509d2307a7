// What a command writes back: the output text, the result it settles on, and progress reports.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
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

// What a piece of the output is (UnLhaOutputKind): the text the command was asked for (the list,
// a line per entry handled) or a message: a failure, or something left alone.
enum class OutputKind { Text = UNLHA_OUTPUT_TEXT, Message = UNLHA_OUTPUT_MESSAGE };
// Receives the output in whole lines as it is made, when the caller wants it so.
using TextSink = std::function<void(OutputKind kind, std::string_view text)>;

class CommandOutput {
  public:
    CommandOutput() = default;
    // The output goes to `sink` as it is made instead of collecting in text().
    explicit CommandOutput(TextSink sink) : sink_(std::move(sink)) {}

    // Appends text (CP932 bytes, whole lines) to the output.
    void write(std::string_view text) { append(OutputKind::Text, text, false); }
    // Appends one line and a line feed; the line is shown with escapeOutputText().
    void line(std::string_view text) { appendLine(OutputKind::Text, text); }
    // A message line that records no failure: an entry left alone on purpose, say.
    void notice(std::string_view text) { appendLine(OutputKind::Message, text); }
    // Records a failure: `message` becomes a line of the output ("name: what failed"). The
    // command's result is the code of its first failure; later ones are only reported. Returns
    // that result, so a verb can end with `return output.fail(...)`.
    std::int16_t fail(std::int16_t code, std::string_view message);
    // Hands what is still held to the sink (without one, nothing happens).
    void flush();

    std::int16_t result() const { return result_; }
    // The whole output; with a sink, only what it has not received yet.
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
    // Waiting for another writer of the archive: a report marked so (now and then); false once
    // the caller asked to stop.
    bool progressWaiting();
    bool cancelled() const { return cancelled_; }
    // Reports go to `hook` instead of the process-wide callback of unlha.h (a library handle's
    // own callback); its answer cancels the same way.
    void setProgressHook(std::function<bool(const Progress&)> hook) { hook_ = std::move(hook); }
    // Ends a command that stopped on request: result kCancelled and the line "cancelled".
    std::int16_t stopCancelled();

  private:
    void report(bool force);
    void appendLine(OutputKind kind, std::string_view text);
    // A line goes to the sink at once, so that a person sees each entry as it is done; the
    // list's lines are gathered into pieces of about 64 KiB.
    void append(OutputKind kind, std::string_view text, bool wholeLine);

    TextSink sink_;
    OutputKind kind_ = OutputKind::Text;
    std::string text_;
    std::function<bool(const Progress&)> hook_;
    std::int16_t result_ = result::kOk;
    Progress progress_;
    std::string entryName_;
    bool cancelled_ = false;
    std::uint64_t bytesAtLastReport_ = 0;
    std::uint64_t entriesAtLastReport_ = 0;
    std::chrono::steady_clock::time_point lastReport_;
};

}  // namespace lha
