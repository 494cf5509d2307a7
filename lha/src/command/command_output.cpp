// Failure bookkeeping and throttled progress reports.
#include "command/command_output.h"

#include <cstdio>

#include "command/progress_state.h"
#include "lha/codepage.h"

namespace lha {
namespace {

// Gathers a command's output, settles its result and paces its progress reports. Text and messages
// share one buffer; with a sink, a change of kind, a whole line or 64 KiB sends it on, and without
// one it just grows. The first failure's code stays the result unless stopCancelled() replaces it.
// The progress calls update one record, and report() decides when the hook or the process-wide
// callback sees it. An answer of false sets a flag that nothing here clears, so the command stays
// cancelled.
void appendHex(std::string& out, std::uint8_t b) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "\\x%02X", static_cast<unsigned>(b));
    out += buffer;
}

// A \u{X} escape at text[i]: its length, else 0.
std::size_t escapeLength(std::string_view text, std::size_t i) {
    if (text.compare(i, 3, "\\u{") != 0) return 0;
    const std::size_t close = text.find('}', i + 3);
    if (close == std::string_view::npos || close - i > 10) return 0;
    const std::string_view candidate = text.substr(i, close + 1 - i);
    return hasCodePointEscape(candidate) ? candidate.size() : 0;
}

}  // namespace

std::string escapeOutputText(std::string_view text, bool escapeBackslash) {
    std::string out;
    out.reserve(text.size() + 8);
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<std::uint8_t>(text[i]);
        if (b == '\\') {
            // Asked before the plain backslash, so an escape is copied whole even with
            // `escapeBackslash`.
            if (const std::size_t n = escapeLength(text, i)) {
                out.append(text.substr(i, n));
                i += n;
                continue;
            }
            if (escapeBackslash)
                appendHex(out, b);
            else
                out += '\\';
            ++i;
            continue;
        }
        // A pair must be taken together, as its trail byte may be 0x5C: 83 5C stays as it is, or
        // with `escapeBackslash` becomes 83 followed by \x5C.
        if (cp932CharLength(text, i, TrailByte::Valid) == 2) {
            out += text[i];
            const auto trail = static_cast<std::uint8_t>(text[i + 1]);
            if (trail == 0x5C && escapeBackslash)
                appendHex(out, trail);
            else
                out += text[i + 1];
            i += 2;
            continue;
        }
        // A lead byte gets here only without a valid trail. It is escaped alone, and the byte
        // after it is judged afresh.
        if (b < 0x20 || b == 0x7F || b == 0x80 || b == 0xA0 || b >= 0xFD || isCp932LeadByte(b))
            appendHex(out, b);
        else
            out += text[i];
        ++i;
    }
    return out;
}

void CommandOutput::appendLine(OutputKind kind, std::string_view text) {
    std::string shown = escapeOutputText(text);
    shown.push_back('\n');
    append(kind, shown, true);
}

void CommandOutput::append(OutputKind kind, std::string_view text, bool wholeLine) {
    constexpr std::size_t kPieceSize = 64 << 10;
    // A sink call carries one kind, so held text of the other kind must go first, which also keeps
    // the order.
    if (sink_ && kind != kind_) flush();
    kind_ = kind;
    text_.append(text);
    if (sink_ && (wholeLine || text_.size() >= kPieceSize)) flush();
}

void CommandOutput::flush() {
    if (!sink_ || text_.empty()) return;
    sink_(kind_, text_);
    text_.clear();
}

std::int16_t CommandOutput::fail(std::int16_t code, std::string_view message) {
    appendLine(OutputKind::Message, message);
    if (result_ == result::kOk) result_ = code;
    return result_;
}

void CommandOutput::progressStart(std::uint64_t entriesTotal, std::uint64_t bytesTotal) {
    progress_ = Progress{0, entriesTotal, 0, bytesTotal, {}, false};
    entryName_.clear();
    bytesAtLastReport_ = 0;
    entriesAtLastReport_ = 0;
    report(true);
}

void CommandOutput::progressEntry(std::string_view name) {
    // A copy is kept because the name is shown by later reports.
    entryName_.assign(name);
}

bool CommandOutput::progressBytes(std::uint64_t bytes) {
    progress_.bytesDone += bytes;
    report(false);
    return !cancelled_;
}

void CommandOutput::progressEntryDone() {
    ++progress_.entriesDone;
    report(false);
}

void CommandOutput::progressFinish() {
    report(true);
}

bool CommandOutput::progressWaiting() {
    progress_.waiting = true;
    report(false);
    // The mark holds for this one report; later ones describe ordinary work again.
    progress_.waiting = false;
    return !cancelled_;
}

std::int16_t CommandOutput::stopCancelled() {
    notice("cancelled");
    // Replaces even the code of an earlier failure, unlike fail().
    result_ = result::kCancelled;
    return result_;
}

void CommandOutput::report(bool force) {
    // About every 4 MiB of output, every 256 entries or every 50 ms: often enough for a window
    // to repaint and for Cancel to act soon, seldom enough to cost nothing.
    constexpr std::uint64_t kBytesBetweenReports = 4u << 20;
    constexpr std::uint64_t kEntriesBetweenReports = 256;
    constexpr auto kTimeBetweenReports = std::chrono::milliseconds(50);
    const auto now = std::chrono::steady_clock::now();
    const bool due = force || progress_.bytesDone - bytesAtLastReport_ >= kBytesBetweenReports ||
                     progress_.entriesDone - entriesAtLastReport_ >= kEntriesBetweenReports ||
                     now - lastReport_ >= kTimeBetweenReports;
    if (!due) return;
    bytesAtLastReport_ = progress_.bytesDone;
    entriesAtLastReport_ = progress_.entriesDone;
    lastReport_ = now;
    progress_.entryName = entryName_;
    if (!(hook_ ? hook_(progress_) : reportProgress(progress_))) cancelled_ = true;
}

}  // namespace lha
