// WinHelp commands mapped onto the help window's command line.
#include "ui/qt/help_launcher.h"

#include <QProcess>

#include "app/platform_port.h"
#include "ui/qt/cp932_text.h"

namespace mokuren::qt {
namespace {
// Translates a help call into command-line arguments and starts the help program with them as a
// detached process. A command without arguments to pass starts nothing.
constexpr std::uint16_t kHelpQuit = 2;
constexpr std::uint16_t kHelpContents = 3;
}  // namespace

std::optional<QStringList> helpArguments(std::string_view helpFile, std::uint16_t command,
                                         std::uint32_t data) {
    const QString file = fromCp932(helpFile);
    switch (command) {
        case kHelpContext:
            return QStringList{QStringLiteral("--context"), QString::number(data), file};
        case kHelpPartialKey:
            // No search word is passed on: with only the file after it, the option opens the index
            // unfiltered.
            return QStringList{QStringLiteral("--keyword"), file};
        case kHelpContents:
            return QStringList{file};
        // Nothing is sent to a help window that is already open, so it stays.
        case kHelpQuit:
            return std::nullopt;
        // Unrecognised commands open the file just as the contents command does.
        default:
            return QStringList{file};
    }
}

HelpCall makeHelpEngine(QString helpProgram) {
    return [program = std::move(helpProgram)](std::uintptr_t, std::string_view helpFile,
                                              std::uint16_t command, std::uint32_t data) {
        if (const auto args = helpArguments(helpFile, command, data))
            QProcess::startDetached(program, *args);
    };
}

}  // namespace mokuren::qt
