#pragma once

// One logger of a series configured from one template, and the record of the
// whole series: what the window's list, the configuration tool's lines, the
// audit rows and the saved configuration record show. Data only.

#include "link/LinkWorker.h"
#include "session/SettingsFile.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QVector>

struct SeriesLine
{
    enum class Result
    {
        Configured, // written, restarted and read back as written
        Refused,    // left untouched: configured already, another model, or seen in this series
        Failed      // the write or its read-back did not succeed
    };

    quint32 serial = 0;
    quint32 model = 0;
    QString serialText; // as the library names a logger: prefix and six digits
    Result result = Result::Failed;
    QString reason;       // why refused or failed, in the user's language; empty when configured
    double seconds = 0;   // from the logger's arrival to its result
    QDateTime at;         // when the result came, the computer's local time
    bool usb = false;     // configured through SETTINGS.TXT on its volume
    uint32_t error = 0;   // the link's code of a failed exchange
    bool written = false; // the logger took a settings write (it may still differ on read-back)
    // What the logger held before: a USB logger's volume tells it; an NFC
    // logger's is not read first, which would double the time it is held.
    bool beforeKnown = false;
    SettingsRecord before{};
    SettingsRecord settings{}; // what was written, or would have been

    // "configured", "refused", "failed": the words of the tool's JSON and of the audit.
    static QString ResultName(Result result);
    QString ResultName() const { return ResultName(result); }
    // The same for people, in the user's language.
    static QString ResultText(Result result);
};

struct SeriesRecord;
// What the audit row of a handled logger says: the series and its template,
// the result and why, and each key the write changed, old -> new ("written"
// false: asked, not made).
QJsonObject SeriesAuditDetails(const SeriesLine &line, const SeriesRecord &series);

// A series as it is kept: who configured which loggers with which template.
struct SeriesRecord
{
    QString id;                     // the series' identifier (a UUID)
    QString templateSha256;         // hex, of the template's bytes
    QString templateName;           // the template's file name; empty for the editor's values
    quint32 templateModel = 0;      // the model the template is for
    SettingsFile::Entries settings; // the template's values as written (the time zone the computer's)
    QString user;
    QString host;
    QDateTime started;
    QDateTime ended; // invalid while the series runs
    QVector<SeriesLine> lines;

    int Count(SeriesLine::Result result) const;
};
