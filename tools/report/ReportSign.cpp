#include "ReportSign.h"

#include "model/DurableFile.h"
#include "model/LoggerFileIo.h"
#include "reports/ReportDeployment.h"
#include "reports/ReportSigning.h"
#include "tools/common/ToolExit.h"
#include "tools/common/ToolPassword.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>

namespace ReportSign {
namespace {
QString UserDatabase()
{
    return QStringLiteral("sql:") + QDir::home().filePath(QStringLiteral(".pki/nssdb"));
}

std::optional<QByteArray> AskPassword(const Request &request)
{
    if (request.passwordFromStdin)
        return ToolPassword::FromStdin();
    return ToolPassword::FromTerminal(
        QCoreApplication::translate("ReportTool", "Пароль ключа для подписи \"%1\": ").arg(request.meaning));
}
} // namespace

int Run(const Request &request)
{
    QFile file;
    QString refusal;
    if (!OpenRegularFile(file, request.pdfPath, refusal))
        return ToolExit::Fail(ToolExit::Refused, QStringLiteral("%1: %2").arg(request.pdfPath, refusal));
    const QByteArray pdf = file.readAll();
    file.close();

    const std::optional<QByteArray> password = AskPassword(request);
    if (!password)
        return ToolExit::Usage(QCoreApplication::translate(
            "ReportTool", "нет терминала, чтобы спросить пароль ключа: передайте его с --password-stdin"));
    TSigningIdentity identity = LoadReportDeployment().signing;
    identity.nssDatabase = request.nssDatabase.isEmpty() ? UserDatabase() : request.nssDatabase;
    identity.nickname = request.nickname;
    identity.passwordFile.clear();
    identity.passwordGiven = true;
    identity.password = *password;
    TReportSigner signer(identity);
    QByteArray signedPdf;
    if (!signer.Sign(pdf, request.meaning, signedPdf))
        return ToolExit::Fail(ToolExit::Refused,
                              QStringLiteral("%1: %2").arg(request.pdfPath, signer.ErrorText()));
    QString reason;
    if (!DurableFile::Write(request.pdfPath, signedPdf, DurableFile::SyncToDevice, &reason))
        return ToolExit::Fail(ToolExit::WriteFailed, QStringLiteral("%1: %2").arg(request.pdfPath, reason));
    std::printf("%s\n", qUtf8Printable(QCoreApplication::translate("ReportTool", "Отчёт подписан (%1): %2")
                                           .arg(request.meaning, signer.SignerName())));
    return ToolExit::Good;
}

} // namespace ReportSign
