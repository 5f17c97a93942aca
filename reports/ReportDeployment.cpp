/*
 * Finds the ini file with a report's looks, password and signing identity and turns it into one
 * TReportDeployment value. The same QSettings object passes through LoadSigning and LoadVerify
 * before the report group is read, so both helpers must leave the group they enter. Signing is
 * read first because verification may take over its certificate database. A missing file yields
 * the defaults, and an unusable logo yields none with a warning in the log.
 */
#include "reports/ReportDeployment.h"

#include "base/DeploymentFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSettings>

namespace {
Q_LOGGING_CATEGORY(lcDeployment, "tevrok.report")

const char FileName[] = "tevrok-vialto-report.ini";

// Compares the first three bytes alone, so data shorter than that, an empty file included, is
// refused.
bool IsJpeg(const QByteArray &bytes)
{
    return bytes.startsWith("\xFF\xD8\xFF");
}

QByteArray ReadLogo(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcDeployment) << "report logo not readable:" << path << file.errorString();
        return {};
    }
    const QByteArray bytes = file.readAll();
    if (!IsJpeg(bytes)) {
        qCWarning(lcDeployment) << "report logo is not a JPEG image:" << path;
        return {};
    }
    return bytes;
}

QString FileBeside(const QString &iniPath, const QString &path)
{
    // An empty path stays empty, since the folder itself would otherwise come back and look like a
    // configured value. An absolute path is returned as it is.
    return path.isEmpty() ? path : QFileInfo(iniPath).dir().absoluteFilePath(path);
}

// "sql:" or "dbm:" before a relative folder stays in front of it.
QString DatabaseBeside(const QString &iniPath, const QString &database)
{
    // Exactly three characters before the colon count as a database type: "sql:nssdb" beside
    // /etc/x/a.ini becomes "sql:/etc/x/nssdb". In any other case the whole text is taken as a
    // path.
    const int colon = database.indexOf(':');
    if (colon != 3)
        return FileBeside(iniPath, database);
    return database.left(4) + FileBeside(iniPath, database.mid(4));
}

TSigningIdentity LoadSigning(QSettings &file, const QString &path)
{
    TSigningIdentity signing;
    // childGroups() lists groups below the current one, so this has to be asked before
    // beginGroup().
    signing.configured = file.childGroups().contains("signing");
    file.beginGroup("signing");
    signing.nssDatabase = DatabaseBeside(path, file.value("nss_database").toString());
    signing.nickname = file.value("nickname").toString();
    signing.passwordFile = FileBeside(path, file.value("password_file").toString());
    signing.location = file.value("location").toString();
    // QSettings has already split the list at its commas.
    signing.sequence = TSigningSequence::Parse(file.value("sequence").toStringList(),
                                               file.value("allow_same_signer").toString() == "true");
    file.endGroup();
    return signing;
}
// Entries that are no SHA-256 are left out with a warning: they trust nobody.
QStringList CertificateDigests(const QVariant &value)
{
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    static const QRegularExpression digest(QStringLiteral("^[0-9a-fA-F]{64}$"));
    // QSettings has already split a value with commas into a list.
    const QString text = value.toStringList().join(',');
    QStringList digests;
    for (const QString &entry : text.split(separators, Qt::SkipEmptyParts)) {
        if (digest.match(entry).hasMatch())
            digests << entry.toLower();
        else
            qCWarning(lcDeployment) << "trusted_certificates: not a SHA-256 in hexadecimal, left out:"
                                    << entry;
    }
    return digests;
}

TVerifyTrust LoadVerify(QSettings &file, const QString &path, const TSigningIdentity &signing)
{
    TVerifyTrust verify;
    file.beginGroup("verify");
    const QString database = file.value("nss_database").toString();
    // Only an empty entry falls back to the signing database, whose path LoadSigning has already
    // resolved.
    verify.nssDatabase = database.isEmpty() ? signing.nssDatabase : DatabaseBeside(path, database);
    verify.trustedCertificates = CertificateDigests(file.value("trusted_certificates"));
    file.endGroup();
    return verify;
}
} // namespace

QStringList ReportDeploymentSearchPaths()
{
    return DeploymentFileSearchPaths(FileName);
}

TReportDeployment LoadReportDeployment()
{
    const QString path = FindDeploymentFile(FileName);
    return path.isEmpty() ? TReportDeployment() : LoadReportDeploymentFile(path);
}

TReportDeployment LoadReportDeploymentFile(const QString &path)
{
    QSettings file(path, QSettings::IniFormat);
    // The codec must be set before the first value is read, or non-Latin text would be decoded
    // wrongly.
    file.setIniCodec("UTF-8");
    TReportDeployment deployment;
    deployment.signing = LoadSigning(file, path);
    deployment.verify = LoadVerify(file, path, deployment.signing);
    file.beginGroup("report");
    deployment.sourceFile = path;
    deployment.ownerPassword = file.value("owner_password").toString().toUtf8();
    deployment.companyText = file.value("company").toString();
    const QString logo = file.value("logo").toString();
    // Without this test an empty entry would name the ini file's folder, and ReadLogo would warn
    // about a logo nobody configured.
    if (!logo.isEmpty())
        deployment.logoJpeg = ReadLogo(QFileInfo(path).dir().filePath(logo));
    return deployment;
}

QByteArray RandomOwnerPassword()
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray password(20, '\0');
    // The size minus one leaves out the terminating zero: 26 + 26 + 10 characters give indexes 0
    // to 61, and bounded() excludes its limit.
    for (char &c : password)
        c = alphabet[QRandomGenerator::system()->bounded(int(sizeof(alphabet) - 1))];
    return password;
}
