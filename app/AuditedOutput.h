#pragma once

// On the library thread: a file the window exports is announced in the
// audit trail before it appears, so no copy leaves unrecorded, and a write
// that fails gets a row of its own.

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace Library {
class LoggerLibrary;
}

struct AuditedOutput
{
    enum Outcome
    {
        Written,
        NotRecorded, // the trail did not take the export's row: nothing was written
        NotWritten
    };
    Outcome outcome = NotWritten;
    QString error;             // why not recorded, or why not written
    QString failureUnrecorded; // NotWritten: why the trail did not take the failure either
};

// details: what the export is ("format" and the like); path and SHA-256 are added.
// Without a library (none could be opened) the file is written unrecorded.
AuditedOutput WriteAudited(Library::LoggerLibrary *library, const QString &serial, QJsonObject details,
                           const QByteArray &bytes, const QString &absolute);
