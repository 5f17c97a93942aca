#pragma once

// Header only: reading a written PDF back with qpdf and poppler-utils, as a
// user's tools would. A test that needs them says so with
// REQUIRE_REAL_COMPONENT(PdfTools::Available(), ...).

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace PdfTools {

inline bool Available()
{
    for (const char *tool : {"qpdf", "pdfinfo", "pdftotext"}) {
        if (QStandardPaths::findExecutable(tool).isEmpty())
            return false;
    }
    return true;
}

struct ToolResult
{
    int exitCode;
    QString output;
};

inline ToolResult Run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(60000))
        return {-1, process.errorString()};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAll())};
}

inline QString PageText(const QString &path, int page)
{
    return Run("pdftotext", {"-layout", "-f", QString::number(page), "-l", QString::number(page), path, "-"})
        .output;
}

} // namespace PdfTools
