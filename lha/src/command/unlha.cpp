// The entry points of lha/unlha.h: parse, dispatch through the verb table, copy the output.
#include "lha/unlha.h"

#include <atomic>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>

#include "command/command_output.h"
#include "command/progress_state.h"
#include "command/request.h"
#include "command/verbs.h"
#include "lha/codepage.h"

namespace lha {
namespace {

std::atomic<std::int16_t> gCursorMode{0};
std::mutex gCallbackMutex;
ProgressCallback gCallback;

// Commands run one at a time, whatever threads the caller has: two commands of one process then
// never interleave a rewrite of an archive with its reading.
std::mutex gCommandMutex;
// Set while this thread runs a command: a call from its own progress callback would wait for
// itself.
thread_local bool tRunningCommand = false;

class RunningCommand {
  public:
    RunningCommand() { tRunningCommand = true; }
    ~RunningCommand() { tRunningCommand = false; }
    RunningCommand(const RunningCommand&) = delete;
    RunningCommand& operator=(const RunningCommand&) = delete;
};

std::int16_t run(std::string_view command, std::string& text) {
    CommandOutput output;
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
    text = std::move(output.text());
    return output.result();
}

}  // namespace

bool reportProgress(const Progress& progress) noexcept {
    if (gCursorMode.load() != 1) return true;
    try {
        ProgressCallback callback;
        {
            std::lock_guard lock(gCallbackMutex);
            callback = gCallback;
        }
        // Called with no lock held: the callback may run an event loop.
        return !callback || callback(progress);
    } catch (...) {
        // A failing callback must not stop the command or escape UnLha.
        return true;
    }
}

void UnLhaSetProgressCallback(ProgressCallback callback) noexcept {
    try {
        std::lock_guard lock(gCallbackMutex);
        gCallback = std::move(callback);
    } catch (...) {
    }
}

}  // namespace lha

std::int16_t UnLha(std::string_view command, std::string& output) noexcept {
    try {
        if (lha::tRunningCommand) {
            output = "bad command: UnLha called from inside its own progress callback\n";
            return lha::result::kBadCommand;
        }
        std::lock_guard lock(lha::gCommandMutex);
        const lha::RunningCommand running;
        return lha::run(command, output);
    } catch (const std::bad_alloc&) {
        output.clear();
        return lha::result::kLimitExceeded;
    } catch (...) {
        output.clear();
        return lha::result::kInternal;
    }
}

std::int16_t UnLha(const char* command, char* output, std::int16_t size) noexcept {
    std::string text;
    const std::int16_t code = UnLha(command ? std::string_view(command) : std::string_view(), text);
    if (output != nullptr && size > 0) {
        // Cut to the buffer, never in the middle of a double-byte character, and end with NUL.
        const std::size_t room = static_cast<std::size_t>(size) - 1;
        const std::size_t length = lha::cp932PrefixLength(text, room);
        std::memcpy(output, text.data(), length);
        output[length] = '\0';
    }
    return code;
}

std::int16_t UnLhaSetCursorMode(std::int16_t mode) noexcept {
    return lha::gCursorMode.exchange(mode);
}
