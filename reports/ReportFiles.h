#pragma once

// A report's two files: their paths, their bytes built before any file is
// touched, where they are recorded first, and putting both in place whole.

#include "reports/ReportContent.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// Windows-1251 bytes with CR LF line ends and no byte-order mark.
QByteArray TextReportBytes(const QString &text);

// The two files of a report. The text file always ends in ".txt" (a chosen
// "x.pdf" becomes "x.txt"); the PDF is the text path with its last suffix
// replaced by ".pdf", so "a.b.txt" and "a.c.txt" give "a.b.pdf" and "a.c.pdf".
struct TReportPaths
{
    QString text;
    QString pdf;
};
TReportPaths ReportPaths(const QString &chosen);

// A report's bytes, built before any file is touched.
struct TReportBytes
{
    QByteArray text; // empty: no text report
    QByteArray pdf;  // signed when the deployment names a signing identity
    QString signer;  // empty: not signed
};

// Where a report is recorded before its files appear (the logger library;
// the application fills this in, the data layer only calls it).
class TReportLedger
{
public:
    virtual ~TReportLedger() = default;
    // Records the report about to be put at paths; false with a one-line
    // error, and then nothing is written.
    virtual bool Issue(const TReportPaths &paths, const TReportBytes &bytes, QString &error) = 0;
    // The files Issue recorded were not put in place: path failed for reason.
    virtual void WriteFailed(const TReportPaths &paths, const QString &path, const QString &reason) = 0;
};

// The logger library as the window's reports and saves see it; the
// application fills it in. OwnFiles() and ReportLedger() are asked on the GUI
// thread before a report starts; Head() on the thread that builds it.
class TReportLibrary
{
public:
    virtual ~TReportLibrary() = default;
    // The files no save may replace (an SQLite library's database, -wal, -shm).
    virtual QStringList OwnFiles() const = 0;
    // The audit head a report prints ("SEQ:HASH"); empty: none.
    virtual QString Head() = 0;
    // Where a report of the data page with this content (a Mode) is recorded
    // before its files appear.
    virtual std::unique_ptr<TReportLedger> ReportLedger(int mode) = 0;
};

// What a report's files must respect: the files they may not replace (the
// inputs shown, the library's own) and where the report is recorded first.
// A report made on a worker also says how far it got and may be cancelled
// until it is recorded.
struct TReportGuard
{
    QStringList protectedFiles;
    TReportLedger *ledger = nullptr;
    std::function<void(int percent)> progress = {};
    std::function<bool()> cancelled = {};
};

class TReportFiles
{
    Q_DECLARE_TR_FUNCTIONS(TGetDataWidgets)

public:
    // TOutputRefusal::Text() for both files of a report, each also against the other.
    static QString Refusal(const TReportPaths &paths, bool withText, const QStringList &protectedFiles);
    // Percent of a report's work done when its content is composed and drawing starts.
    static constexpr int ComposedPercent = 10;
    // Builds the text report (withText), then the PDF with its digest, and
    // signs the PDF when the deployment names a signing identity; writes
    // nothing. False with failure in one line. drawn hears how much of the
    // PDF is drawn; its false stops the drawing (a cancel: false, failure empty).
    static bool Build(const TReportContent &content, TMakePdf &pdf, const TReportPaths &paths, bool withText,
                      TReportBytes &bytes, QString &failure, std::function<bool(double done)> drawn = {});
    // Puts both files in place, each whole, neither before both are complete;
    // false with the file that failed and the system's reason.
    static bool Put(const TReportPaths &paths, const TReportBytes &bytes, QString &failedPath,
                    QString &reason);
    // Refusal(), Build(), guard.ledger->Issue() when a ledger is given, then
    // Put() (and WriteFailed() when that fails): on any failure no file is
    // touched and failure says what failed, in one line; cancelled before
    // Issue() (while the PDF is drawn too), nothing is recorded or touched and
    // failure is empty; guard.progress hears of each page of a long table. signer:
    // the signer's name, empty for an unsigned report.
    static bool Write(const TReportContent &content, TMakePdf &pdf, const TReportPaths &paths, bool withText,
                      QString &failure, QString *signer = nullptr, const TReportGuard &guard = {});
    // "Error writing the file 'PATH': REASON"
    static QString WriteFailureText(const QString &path, const QString &reason);
    // "The report is signed: NAME" or "The report is not signed".
    static QString SigningText(const QString &signer);
};
