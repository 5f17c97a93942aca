#pragma once

// Exit codes and one-line errors of the command-line tools, prefixed with the
// program's name (QCoreApplication::applicationName, which each tool sets),
// in the user's language (ToolLanguage.h).
// A message's control characters (from a file name) are escaped, so that it
// stays one line.

#include "tools/common/ToolFiles.h"

#include <QCoreApplication>
#include <QString>

#include <cstdio>

namespace ToolExit {

constexpr int Good = 0;
constexpr int Refused = 1;     // the logger file was refused
constexpr int UsageError = 2;  // the command line was wrong
constexpr int WriteFailed = 3; // an output could not be written
constexpr int Unavailable = 4; // the logger library could not be opened or read

inline int Fail(int code, const QString &message)
{
    std::fprintf(stderr, "%s: %s\n", qUtf8Printable(QCoreApplication::applicationName()),
                 qUtf8Printable(ToolFiles::Printable(message)));
    return code;
}

// One line, so that the problem does not scroll away behind the help.
inline int Usage(const QString &problem)
{
    std::fprintf(
        stderr, "%s: %s\n", qUtf8Printable(QCoreApplication::applicationName()),
        qUtf8Printable(
            QCoreApplication::translate("ToolExit", "%1; см. --help").arg(ToolFiles::Printable(problem))));
    return UsageError;
}

// A file that was refused or could not be read or written: its name, then why.
inline int FileFailed(int code, const QString &path, const QString &reason)
{
    return Fail(code, QStringLiteral("%1: %2").arg(path, reason));
}

} // namespace ToolExit
