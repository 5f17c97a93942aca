#pragma once

// The whole report: the text report's header pieces and the PDF report's
// title block, clock, owner, device, settings, profile and results tables,
// followed by the sections of the statistics and the archive. Computed from
// the images and the sections alone, so that the report button and the
// command-line reports write the same files. No widgets here.

#include "model/VialtoDataStruct.h"
#include "reports/ReportSections.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QStringList>

class TMakePdf;
struct TSigningSequence;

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

// A report's file name without folder and suffix: serial text, "_" and the
// logger clock (when set) or else lastShownEnd.
QString ReportName(const VialtoDataStruct::StateStruct &state, quint64 tagUid, const QDateTime &lastShownEnd);

// A new last page, "ПОДПИСИ", with one slot for each signature of the
// sequence, its meaning beside it; each signature fills its slot as a visible
// field. Every signed document ends with it: the signer looks for it there.
void DrawSignaturesPage(TMakePdf &pdf, const TSigningSequence &sequence);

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
