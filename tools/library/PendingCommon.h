/*
 * Shows names with control characters as escapes, a newline becoming \x0a, and ignores SIGXFSZ so
 * that writing past the file size limit gives an error instead of ending the process.
 */
#pragma once
// Stand-ins until the shared tool helpers land.
#include <QString>
#include <csignal>
inline QString PrintableName(const QString &name)
{
    QString shown;
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || (c.unicode() >= 0x80 && c.unicode() < 0xa0))
            shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    return shown;
}
inline void IgnoreFileSizeSignal()
{
    std::signal(SIGXFSZ, SIG_IGN);
}
