#pragma once

// Header only: a report tool's rows in the logger library. Each output is
// recorded before it appears, and a second row says so when its write fails.

#include "base/Sha256.h"
#include "library/LoggerLibrary.h"
#include "reports/ReportFiles.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

namespace LibraryLedgers {

inline QString Absolute(const QString &path)
{
    return path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
}

// The reports and CSV of one stored download.
class LibraryLedger : public TReportLedger
{
public:
    LibraryLedger(Library::LoggerLibrary &library, const Library::DownloadSummary &download,
                  const QJsonObject &options)
        : library(library), download(download), options(options)
    {
    }

    bool Issue(const TReportPaths &paths, const TReportBytes &bytes, QString &error) override
    {
        QJsonObject issued = options;
        issued.insert("signer", bytes.signer);
        const QString textPath = bytes.text.isEmpty() ? QString() : Absolute(paths.text);
        issuedPaths = QStringList{Absolute(paths.pdf), textPath};
        issuedPaths.removeAll(QString());
        issueFailed = !library.RecordReport(download.id, bytes.text, bytes.pdf, issued, textPath,
                                            issuedPaths[0], error);
        return !issueFailed;
    }

    void WriteFailed(const TReportPaths &, const QString &path, const QString &reason) override
    {
        OutputFailed(issuedPaths, path, reason);
    }

    bool IssueCsv(const QString &path, const QByteArray &bytes, QString &error)
    {
        const QJsonObject details{{"download", download.id},
                                  {"format", "csv"},
                                  {"path", Absolute(path)},
                                  {"sha256", Sha256Hex(bytes)}};
        return library.Audit({Library::AuditKind::Export, download.serialText, download.sha256, details},
                             error);
    }

    void OutputFailed(const QStringList &paths, const QString &path, const QString &reason)
    {
        const QJsonObject details{{"download", download.id},
                                  {"paths", QJsonArray::fromStringList(paths)},
                                  {"path", Absolute(path)},
                                  {"error", reason}};
        QString error; // the write's own failure is what the user is told
        library.Audit({Library::AuditKind::OutputFailed, download.serialText, download.sha256, details},
                      error);
    }

    bool issueFailed = false;

private:
    QStringList issuedPaths; // of the report Issue() recorded
    Library::LoggerLibrary &library;
    const Library::DownloadSummary download;
    const QJsonObject options;
};

} // namespace LibraryLedgers
