/*
 * Writes a file only after the audit trail, if there is one, has taken a row with its path and
 * SHA-256.
 */
#include "app/AuditedOutput.h"

#include "base/Sha256.h"
#include "library/LoggerLibrary.h"
#include "model/DurableFile.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstring>

AuditedOutput WriteAudited(Library::LoggerLibrary *library, const QString &serial, QJsonObject details,
                           const QByteArray &bytes, const QString &absolute)
{
    AuditedOutput output;
    details.insert("path", absolute);
    details.insert("sha256", Sha256Hex(bytes));
    if (library && !library->Audit({Library::AuditKind::Export, serial, QString(), details}, output.error)) {
        output.outcome = AuditedOutput::NotRecorded;
        return output;
    }
    // Cleared so that a code left by an earlier call is not reported as this write's reason; if it
    // is still 0 after a failure, a general text is used.
    errno = 0;
    if (DurableFile::Write(absolute, bytes, DurableFile::SyncToDevice)) {
        output.outcome = AuditedOutput::Written;
        return output;
    }
    output.error = errno != 0 ? QString::fromLocal8Bit(std::strerror(errno))
                              : QCoreApplication::translate("AuditedOutput", "ошибка записи");
    // The export's row already stands, so a second row tells that the write failed.
    if (library)
        library->Audit({Library::AuditKind::OutputFailed, serial, QString(),
                        QJsonObject{{"path", absolute}, {"error", output.error}}},
                       output.failureUnrecorded);
    return output;
}
