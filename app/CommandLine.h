#pragma once

// The command line of the window program: at most one logger file to open.
// --help and --version answer on the terminal, also where no display exists,
// and anything else is refused before a window opens.

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <optional>

class CommandLine
{
    Q_DECLARE_TR_FUNCTIONS(CommandLine)
public:
    struct Request
    {
        // Set when the command line is answered or refused: exit with it.
        std::optional<int> exitCode;
        // The saved logger file to show, absolute; empty for none.
        QString file;
    };

    // Names the program and its version for the options and the window system.
    static void Identify();
    // Without `refuseUnknown` options that only the window system understands
    // (-platform, -style) pass, and no file is taken yet.
    static Request Answer(const QStringList &arguments, bool refuseUnknown);
    // A path as it stands, or a local file URL (file managers may pass one).
    static QString FilePath(const QString &argument);
};
