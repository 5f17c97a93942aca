#pragma once

// The command line of the window program. It takes no arguments of its own:
// --help and --version answer on the terminal, also where no display exists,
// and anything else is refused before a window opens.

#include <QCoreApplication>
#include <QStringList>

#include <optional>

class CommandLine
{
    Q_DECLARE_TR_FUNCTIONS(CommandLine)
public:
    // Names the program and its version for the options and the window system.
    static void Identify();
    // The exit code when the command line is answered or refused; nothing when
    // the window should open. Without `refuseUnknown` options that only the
    // window system understands (-platform, -style) pass.
    static std::optional<int> Answer(const QStringList &arguments, bool refuseUnknown);
};
