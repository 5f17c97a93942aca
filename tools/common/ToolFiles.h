#pragma once

// What the command-line tools do alike with the files they are named: the
// file-size limit gives an error instead of killing the program, and names
// are printed so that they cannot act on the terminal.

#include <QCoreApplication>
#include <QFileInfo>
#include <QString>

#include <csignal>

namespace ToolFiles {

// Without this a write beyond the file-size limit (ulimit -f) kills the
// program with SIGXFSZ, leaving a temporary file and no message; ignored, the
// write fails with EFBIG ("File too large"), which the tool reports.
inline void KeepFileSizeErrors()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

// text with its control characters escaped (\n, \r, \t, \xHH), so that a
// file name holding a newline or an escape sequence prints as one plain line.
inline QString Printable(const QString &text)
{
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        const ushort code = c.unicode();
        if (code == '\n')
            shown += QStringLiteral("\\n");
        else if (code == '\r')
            shown += QStringLiteral("\\r");
        else if (code == '\t')
            shown += QStringLiteral("\\t");
        else if (code < 0x20 || (code >= 0x7F && code < 0xA0))
            shown += QStringLiteral("\\x%1").arg(code, 2, 16, QChar('0'));
        else
            shown += c;
    }
    return shown;
}

// Empty when dir is a folder to write into; else why not, in one line.
inline QString FolderRefusal(const QString &dir)
{
    if (QFileInfo(dir).isDir())
        return QString();
    return (QFileInfo::exists(dir) ? QCoreApplication::translate("ReportTool", "\"%1\" не папка")
                                   : QCoreApplication::translate("ReportTool", "папки \"%1\" нет"))
        .arg(Printable(dir));
}

} // namespace ToolFiles
