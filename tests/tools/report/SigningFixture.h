#pragma once

// Header only: what the tests of signed reports share. A logger file to
// report on, and a site's signing keys in a throwaway NSS database made with
// certutil: a certificate authority trusted for signing (CT,C,C) and a signer
// it issued, under a password.

#include "Scenario.h"
#include "ToolProgram.h"
#include "UsbVolume.h"

#include <QCryptographicHash>
#include <QDir>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace SigningFixture {

constexpr char Password[] = "s3cret-for-tests";
constexpr char Signer[] = "Ivan Testsigner";

inline QByteArray ArchiveBin()
{
    LoggerSim::Scenario scenario;
    QString error;
    QByteArray bytes;
    const QString text =
        QString::fromUtf8(ToolProgram::ReadFile(TEVROK_SOURCE_DIR "/tools/demo/demo.scenario"))
            .replace("model = 12", "model = 2");
    if (!LoggerSim::ParseScenario(text, scenario, error) || !LoggerSim::ArchiveFile(scenario, bytes, error))
        qFatal("test scenario: %s", qPrintable(error));
    return bytes;
}

inline bool ToolsAvailable(const QStringList &tools)
{
    for (const QString &tool : tools)
        if (QStandardPaths::findExecutable(tool).isEmpty())
            return false;
    return true;
}

inline QByteArray Noise()
{
    QByteArray noise(64, '\0');
    for (char &c : noise)
        c = char(QRandomGenerator::global()->bounded(256));
    return noise;
}

// certutil -N: an empty database; without a password file, one without a password.
inline bool MakeDatabase(const QString &folder, const QString &passwordFile = {})
{
    const QStringList password =
        passwordFile.isEmpty() ? QStringList{"--empty-password"} : QStringList{"-f", passwordFile};
    return QDir().mkpath(folder) &&
           ToolProgram::Run("certutil", QStringList{"-N", "-d", "sql:" + folder} + password).exitCode == 0;
}

// certutil -S: a certificate with a new key, issued by the test CA (or self-signed).
inline bool MakeCertificate(const QString &database, const QString &passwordFile, const QString &noise,
                            const QStringList &options)
{
    const QStringList password = passwordFile.isEmpty() ? QStringList() : QStringList{"-f", passwordFile};
    const ToolProgram::Outcome outcome = ToolProgram::Run(
        "certutil", QStringList{"-S", "-d", "sql:" + database, "-z", noise} + password + options, {},
        "y\n\ny\n"); // the CA's basic constraints: a CA, no path length, critical
    if (outcome.exitCode != 0)
        qWarning("certutil: %s", qPrintable(outcome.err));
    return outcome.exitCode == 0;
}

// The site's database under the password: "Test CA" (trusted) and "signer".
inline bool MakeSiteDatabase(const QString &database, const QString &passwordFile, const QString &noise)
{
    return MakeDatabase(database, passwordFile) &&
           MakeCertificate(database, passwordFile, noise,
                           {"-n", "Test CA", "-s", "CN=Tevrok Test CA", "-x", "-t", "CT,C,C", "-v", "12",
                            "-2", "--keyUsage", "certSigning,crlSigning"}) &&
           MakeCertificate(database, passwordFile, noise,
                           {"-n", "signer", "-s", QString("CN=%1,O=Test Lab").arg(Signer), "-c", "Test CA",
                            "-t", ",,", "-v", "12", "-m", "101", "--keyUsage",
                            "digitalSignature,nonRepudiation"});
}

// A person's own database under their password (a file beside it, "<folder>.pw"),
// holding their certificate issued by the site's CA with its key: made in the
// site's database, then moved as PKCS #12. validity: months from now it starts.
struct Person
{
    const char *database, *nickname, *subject, *password, *serial, *validity;
};

inline bool MakePersonDatabase(const QString &work, const QString &site, const QString &sitePassword,
                               const QString &noise, const Person &person)
{
    const QString folder = QDir(work).filePath(person.database);
    const QString passwordFile = folder + ".pw";
    const QString p12 = folder + ".p12";
    return ToolProgram::WriteFile(passwordFile, QByteArray(person.password) + "\n") &&
           MakeCertificate(site, sitePassword, noise,
                           {"-n", person.nickname, "-s", QString::fromUtf8(person.subject), "-c", "Test CA",
                            "-t", ",,", "-w", person.validity, "-v", "12", "-m", person.serial, "--keyUsage",
                            "digitalSignature,nonRepudiation"}) &&
           ToolProgram::Run("pk12util", {"-o", p12, "-n", person.nickname, "-d", "sql:" + site, "-k",
                                         sitePassword, "-W", person.password})
                   .exitCode == 0 &&
           MakeDatabase(folder, passwordFile) &&
           ToolProgram::Run("pk12util",
                            {"-i", p12, "-d", "sql:" + folder, "-k", passwordFile, "-W", person.password})
                   .exitCode == 0;
}

// The hex SHA-256 of a certificate's DER bytes, as --verify prints it and
// trusted_certificates lists it; empty when certutil cannot give it.
inline QString CertificateSha256(const QString &database, const QString &nickname)
{
    QString pem = ToolProgram::Run("certutil", {"-L", "-d", "sql:" + database, "-n", nickname, "-a"}).out;
    pem.remove(QRegularExpression("-----[A-Z ]+-----|\\s"));
    const QByteArray der = QByteArray::fromBase64(pem.toLatin1());
    return der.isEmpty() ? QString()
                         : QString(QCryptographicHash::hash(der, QCryptographicHash::Sha256).toHex());
}

// [signing] of the deployment file.
inline QString Signing(const QString &database, const QString &nickname, const QString &passwordFile)
{
    return QString("[signing]\nnss_database=sql:%1\nnickname=%2\npassword_file=%3\nlocation=Test lab\n")
        .arg(database, nickname, passwordFile);
}

} // namespace SigningFixture
