// The entry points of lha/unlha.h: parse, dispatch through the verb table, copy the output.
#include "lha/unlha.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>

#include "archive/temp_registry.h"
#include "command/command_output.h"
#include "command/progress_state.h"
#include "command/request.h"
#include "command/verbs.h"
#include "lha/codepage.h"

namespace lha {
namespace {

std::atomic<std::int16_t> gCursorMode{0};
std::mutex gHandlerMutex;
UnLhaProgressHandler gHandler = nullptr;
void* gHandlerUser = nullptr;

// Commands run one at a time, whatever threads the caller has: two commands of one process then
// never interleave a rewrite of an archive with its reading.
std::mutex gCommandMutex;
// Set while this thread runs a command: a call from its own progress callback would wait for
// itself.
thread_local bool tRunningCommand = false;
// The whole length of this thread's last output text (UnLhaGetOutputLength).
thread_local std::size_t tLastOutputLength = 0;

class RunningCommand {
  public:
    RunningCommand() { tRunningCommand = true; }
    ~RunningCommand() { tRunningCommand = false; }
    RunningCommand(const RunningCommand&) = delete;
    RunningCommand& operator=(const RunningCommand&) = delete;
};

void run(std::string_view command, CommandOutput& output) {
    ParsedRequest parsed = parseRequest(command);
    if (!parsed.ok) {
        output.fail(result::kBadCommand, "bad command: " + parsed.problem);
    } else if (const Verb* verb = findVerb(parsed.request.verb); verb == nullptr) {
        output.fail(result::kBadCommand,
                    "bad command: unknown verb \"" + parsed.request.verb + "\"");
    } else {
        bool switchesOk = true;
        for (const std::string& s : parsed.request.switches) {
            if (!acceptsSwitch(*verb, s)) {
                output.fail(result::kBadCommand,
                            "bad command: \"" + parsed.request.verb + "\" takes no switch " + s);
                switchesOk = false;
            }
        }
        if (switchesOk) {
            const std::int16_t code = verb->run(parsed.request, output);
            // A verb may return a code without having recorded it as a failure.
            if (code != result::kOk && output.result() == result::kOk) output.fail(code, "");
        }
    }
}

// Every entry point: one command at a time, never from inside its own progress callback.
// `threw` tells an exception from a result: the text it left may be half made.
template <typename Fail>
std::int16_t runLocked(std::string_view command, CommandOutput& output, Fail failOutside,
                       bool& threw) {
    threw = true;
    try {
        if (tRunningCommand) {
            failOutside("bad command: UnLha called from inside its own progress callback\n");
            threw = false;
            return result::kBadCommand;
        }
        std::lock_guard lock(gCommandMutex);
        const RunningCommand running;
        run(command, output);
        output.flush();
        threw = false;
        return output.result();
    } catch (const std::bad_alloc&) {
        return result::kLimitExceeded;
    } catch (...) {
        return result::kInternal;
    }
}

}  // namespace

bool reportProgress(const Progress& progress) noexcept {
    if (gCursorMode.load() != 1) return true;
    UnLhaProgressHandler handler;
    void* user;
    {
        std::lock_guard lock(gHandlerMutex);
        handler = gHandler;
        user = gHandlerUser;
    }
    if (handler == nullptr) return true;
    // Called with no lock held: the handler may run an event loop.
    const UnLhaProgress report{progress.entriesDone,      progress.entriesTotal,
                               progress.bytesDone,        progress.bytesTotal,
                               progress.entryName.data(), progress.entryName.size(),
                               progress.waiting ? 1 : 0};
    return handler(&report, user) != 0;
}

}  // namespace lha

void UnLhaSetProgressHandler(UnLhaProgressHandler handler, void* user) noexcept {
    std::lock_guard lock(lha::gHandlerMutex);
    lha::gHandler = handler;
    lha::gHandlerUser = user;
}

std::int16_t UnLhaEx(const char* command, char* output, std::size_t size,
                     std::size_t* needed) noexcept {
    lha::CommandOutput collected;
    bool threw = false;
    const std::int16_t code = lha::runLocked(
        command ? std::string_view(command) : std::string_view(), collected,
        [&](const char* text) { collected.write(text); }, threw);
    // None is better than a text half made.
    if (threw) collected.text().clear();
    const std::string& text = collected.text();
    lha::tLastOutputLength = text.size();
    if (needed != nullptr) *needed = text.size();
    if (output != nullptr && size > 0) {
        // Cut to the buffer, never in the middle of a double-byte character, and end with NUL.
        const std::size_t length = lha::cp932PrefixLength(text, size - 1);
        std::memcpy(output, text.data(), length);
        output[length] = '\0';
    }
    return code;
}

std::int16_t UnLhaAllocText(const char* command, std::size_t length, char** output,
                            std::size_t* size) noexcept {
    if (output) *output = nullptr;
    if (size) *size = 0;
    lha::CommandOutput collected;
    bool threw = false;
    const std::int16_t code = lha::runLocked(
        command ? std::string_view(command, length) : std::string_view(), collected,
        [&](const char* text) { collected.write(text); }, threw);
    // None is better than a text half made.
    if (threw) collected.text().clear();
    const std::string& text = collected.text();
    lha::tLastOutputLength = text.size();
    if (output == nullptr) return code;
    auto* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy == nullptr) return lha::result::kLimitExceeded;
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    *output = copy;
    if (size) *size = text.size();
    return code;
}

void UnLhaFreeText(char* text) noexcept {
    std::free(text);
}

std::size_t UnLhaGetOutputLength() noexcept {
    return lha::tLastOutputLength;
}

std::int16_t UnLhaRun(const char* command, UnLhaOutputSink sink, void* context) noexcept {
    const auto deliver = [&](lha::OutputKind kind, std::string_view text) {
        if (sink) sink(context, static_cast<int>(kind), text.data(), text.size());
    };
    lha::CommandOutput streamed(deliver);
    bool threw = false;
    return lha::runLocked(
        command ? std::string_view(command) : std::string_view(), streamed,
        [&](const char* text) { deliver(lha::OutputKind::Message, text); }, threw);
}

std::int16_t UnLha(const char* command, char* output, std::int16_t size) noexcept {
    return UnLhaEx(command, output, size > 0 ? static_cast<std::size_t>(size) : 0, nullptr);
}

std::int16_t UnLhaSetCursorMode(std::int16_t mode) noexcept {
    return lha::gCursorMode.exchange(mode);
}

void UnLhaRemoveTemporaryFiles() noexcept {
    lha::removeRememberedTemps();
}
