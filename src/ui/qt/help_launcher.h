// The help engine that stands in for WinHelp: starts the program's help window, mokuren-help,
// as a program of its own, so that it stays open after the main window closes.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace mokuren::qt {

using HelpCall = std::function<void(std::uintptr_t window, std::string_view helpFile,
                                    std::uint16_t command, std::uint32_t data)>;

// The help window's arguments for a WinHelp call; nullopt for a command that shows nothing
// (closing help, for instance). `helpFile` is CP932.
std::optional<QStringList> helpArguments(std::string_view helpFile, std::uint16_t command,
                                         std::uint32_t data);

// Starts `helpProgram` with helpArguments(...) without a shell; a failure is not reported, as the
// original engine's result was ignored.
HelpCall makeHelpEngine(QString helpProgram);

}  // namespace mokuren::qt
