#pragma once

// The whole report: the text report's header pieces and the PDF report's
// title block, clock, owner, device, settings, profile and results tables,
// followed by the sections of the statistics and the archive. Computed from
// the images and the sections alone, so that the report button and the
// command-line reports write the same files. No widgets here.

#include "data/ReportSections.h"
#include "model/VialtoDataStruct.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QStringList>

class TMakePdf;

// What the report says about the logger, and what the user chose to include.
struct TReportInput
{
    VialtoDataStruct::StateStruct state{};
    VialtoDataStruct::SettingsStruct::TSettings settings{};
    quint64 tagUid = 0;
    QStringList storeModes; // index = storeMode
    bool statisticsOnly = false;
    bool chartOnly = false;
    QDateTime pcNow; // the computer's local time with its offset from UTC
    // A USB volume's clock is its file's time read on this computer, in the
    // computer's zone rather than the logger's.
    bool clockIsFileTime = false;
    LeftOutBlocks leftOut; // of the archive image
    // SHA-256 of the logger data the report was made from: the logger file's
    // bytes, or those "SAVE DATA" writes for a download. Empty: unknown.
    QByteArray dataSha256;
    // The logger library's audit head ("SEQ:HASH") when the report was
    // issued, so that a cut or rebuilt trail shows against the paper. Empty:
    // no library.
    QString libraryHead;
};

// The recording-mode texts, index = storeMode.
class TStoreModes
{
    Q_DECLARE_TR_FUNCTIONS(VialtoWidgets)

public:
    static QStringList Texts();
};

// The text report (context TGetDataWidgets) and the PDF content (context TMakePdf).
class TReportContent
{
    Q_DECLARE_TR_FUNCTIONS(TGetDataWidgets)

public:
    TReportContent(const TReportInput &input, TReportSection &statistics, TReportSection &archive);

    // The text report with "\n" line ends.
    QString Text() const;
    // Draws the whole report into a document started for pdfPath; false,
    // with the engine's ErrorText(), when the document fails. The first page
    // prints textSha256 (empty: no text report) and the logger data's digest.
    bool DrawPdf(TMakePdf &pdf, const QString &pdfPath, const QByteArray &textSha256 = {}) const;

    // The report's file name without folder and suffix: serial text, "_" and
    // the logger clock (when set) or the end of the last shown value.
    QString DefaultName() const;

    // The section whose values the report counts: the archive when it shows values.
    TReportSection &Source() const;
    QString StoreModeText(qint32 storeMode) const;
    // How many archive blocks give no values, and why.
    QString LeftOutText() const;
    // The archive note of a report that shows only the values with violations.
    static QString OnlyViolationsNote() { return tr("Отображены только значения с нарушением"); }

private:
    QString ownerText() const;
    QString deviceText() const;
    QString settingsText() const;
    QString modelSettingsText() const;
    QString profileText() const;
    QString resultsText() const;
    bool clockSet() const;

    const TReportInput &input;
    TReportSection &statistics;
    TReportSection &archive;
};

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

// What a report's files must respect: the files they may not replace (the
// inputs shown, the library's own) and where the report is recorded first.
struct TReportGuard
{
    QStringList protectedFiles;
    TReportLedger *ledger = nullptr;
};

class TReportFiles
{
    Q_DECLARE_TR_FUNCTIONS(TGetDataWidgets)

public:
    // TOutputRefusal::Text() for both files of a report, each also against the other.
    static QString Refusal(const TReportPaths &paths, bool withText, const QStringList &protectedFiles);
    // Builds the text report (withText), then the PDF with its digest, and
    // signs the PDF when the deployment names a signing identity; writes
    // nothing. False with failure in one line.
    static bool Build(const TReportContent &content, TMakePdf &pdf, const TReportPaths &paths, bool withText,
                      TReportBytes &bytes, QString &failure);
    // Puts both files in place, each whole, neither before both are complete;
    // false with the file that failed and the system's reason.
    static bool Put(const TReportPaths &paths, const TReportBytes &bytes, QString &failedPath,
                    QString &reason);
    // Refusal(), Build(), guard.ledger->Issue() when a ledger is given, then
    // Put() (and WriteFailed() when that fails): on any failure no file is
    // touched and failure says what failed, in one line. signer: the
    // signer's name, empty for an unsigned report.
    static bool Write(const TReportContent &content, TMakePdf &pdf, const TReportPaths &paths, bool withText,
                      QString &failure, QString *signer = nullptr, const TReportGuard &guard = {});
    // "Error writing the file 'PATH': REASON"
    static QString WriteFailureText(const QString &path, const QString &reason);
    // "The report is signed: NAME" or "The report is not signed".
    static QString SigningText(const QString &signer);
};
