#pragma once

// The digital signature of the PDF report: a detached CMS signature with
// SHA-256 over the byte range, added as an incremental update with the key of
// an NSS database, and its check. The print-only protection of the report
// stays as it is. poppler-qt5 does the PDF and NSS work.
//
// NSS opens one database per process: the first signing chooses it, and a
// later one naming another database fails instead of signing with the wrong
// key.

#include "reports/SigningSequence.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

namespace Poppler {
class CertificateInfo;
class Document;
} // namespace Poppler

// The deployment's [signing] group; see ReportDeployment.h.
struct TSigningIdentity
{
    bool configured = false; // the group exists: every report must be signed
    QString nssDatabase;     // "sql:/etc/tevrok-vialto/nssdb", or a folder
    QString nickname;
    QString passwordFile; // empty: the database has no password
    QString location;
    TSigningSequence sequence = TSigningSequence::Default();
    // Given by the person signing (asked for at each signing): it takes the
    // place of passwordFile.
    bool passwordGiven = false;
    QByteArray password;
};

// A person's own NSS database, the standard one of a Linux user: where their
// key for reviewing and approving is.
QString PersonalNssDatabase();

class TReportSigner
{
    Q_DECLARE_TR_FUNCTIONS(TReportSigner)

public:
    enum class Failure
    {
        None,
        NoSupport, // poppler was built without NSS
        MissingDatabase,
        OtherDatabase,      // this process already signs with another database
        PasswordUnreadable, // password_file cannot be read
        WrongPassword,      // also: a database that needs a password and has none
        MissingCertificate, // no certificate with a private key under the nickname
        CertificateExpired,
        CertificateNotYetValid,
        OutOfSequence, // not the next signature, or the same signer again
        SigningFailed,
    };

    explicit TReportSigner(TSigningIdentity identity);

    // The complete PDF bytes signed with the meaning (a key of the identity's
    // sequence) in its slot on the last page, as an incremental update;
    // false, with LastFailure() and ErrorText(), when the identity cannot
    // sign or the meaning is not the next one (nothing is signed then).
    bool Sign(const QByteArray &pdf, const QString &meaning, QByteArray &signedPdf);
    Failure LastFailure() const { return failure; }
    QString ErrorText() const { return errorText; }
    // After a signing: the certificate's common name.
    QString SignerName() const { return signerName; }

private:
    struct TSignatureSlot
    {
        int page;
        int index; // in the sequence
        QString fieldName;
        TSignatureAppearance appearance;
    };

    bool Fail(Failure why, const QString &text);
    bool OpenDatabase();
    bool ReadPassword(QByteArray &password);
    bool CheckCertificate(const QByteArray &password);
    bool ChooseOnlyCertificate(const QVector<Poppler::CertificateInfo> &certificates);
    bool SignBytes(Poppler::Document &document, const TSignatureSlot &slot, const QByteArray &password,
                   QByteArray &signedPdf, const QByteArray &pdf);

    TSigningIdentity identity;
    Failure failure = Failure::None;
    QString errorText;
    QString signerName;
    QString organisation;
    QByteArray certificateSha256; // hex, of the signing certificate
};

// The issuing signature of a document the program makes: the first meaning
// of the sequence, when the deployment's [signing] group exists. pdf becomes
// the signed bytes and signer the certificate's common name; without the
// group both stay as they are. False with the signer's error text, and then
// nothing is signed.
bool SignWhenConfigured(const TSigningIdentity &identity, QByteArray &pdf, QString &signer, QString &error);

// The first page's lines that tie the text report and the logger data to
// the signed PDF.
class TReportDigests
{
    Q_DECLARE_TR_FUNCTIONS(TReportDigests)

public:
    static QByteArray Sha256(const QByteArray &bytes);
    // "SHA-256 of the text report: <hex>" and the logger data's line; a
    // missing digest shows as "none". The text report's line comes first;
    // with a library, a third line names its audit head ("SEQ:HASH").
    static QString Lines(const QByteArray &textSha256, const QByteArray &dataSha256,
                         const QString &libraryHead = QString());
    // The digests printed by Lines() in a page's text, in either language;
    // empty when a line is missing or shows none.
    static QByteArray PrintedTextSha256(const QString &pageText);
    static QByteArray PrintedDataSha256(const QString &pageText);
    // The library head printed by Lines(), "SEQ:HASH"; empty when none is printed.
    static QString PrintedLibraryHead(const QString &pageText);
};

// The deployment's [verify] group: whose signatures the check of a report
// trusts. A valid signature only proves that someone signed; the site says
// whom it trusts.
struct TVerifyTrust
{
    // Its trust flags count; empty: the system's default NSS database.
    QString nssDatabase;
    // Certificates trusted by themselves: lowercase hex SHA-256 of the DER bytes.
    QStringList trustedCertificates;
};

// One signature of a report.
struct TSignatureInfo
{
    bool valid = false;         // it holds for the bytes it signs
    bool wholeDocument = false; // it signs every byte of the file but itself
    QString status;             // the signature's verdict in words
    QString certificate;        // the certificate's verdict in words
    QString trustedBy;          // why the signer is trusted; empty: it is not
    QString signer;
    QDateTime signingTime;
    QString reason, location;
    QString meaning;              // the key its field is named after; empty: a field of another program
    QByteArray certificateSha256; // hex of the signer's DER certificate; empty: none in the signature
};

// What the signatures of a report say.
struct TSignatureCheck
{
    // In the order a failure counts: the first that applies.
    enum class Outcome
    {
        Valid,
        Unreadable, // no PDF
        NotSigned,
        InvalidSignature, // changed after signing, or a broken or forged signature
        NotWholeDocument, // bytes follow the signed ones
        // A signer the site does not trust, or a signature the program did not make.
        ForeignSignature,
        OutOfSequence, // signatures out of the sequence's order, or one signer twice
        // A later revision changed a page, not only adding a signature.
        ChangedAfterSigning,
    };
    Outcome outcome = Outcome::Unreadable;
    QVector<TSignatureInfo> signatures; // the signed fields, in the order they were signed
    QString trustDatabase;              // whose trust flags counted, in words
    QByteArray printedTextSha256;       // hex, as the first page prints it
    QByteArray printedDataSha256;
    QString printedLibraryHead;  // "SEQ:HASH"; empty: none printed
    QString changedAfterSigning; // what changed after the first signature, in words; empty: nothing
};

// The signatures of the PDF in the order they were signed, as they read,
// without the check of trust, sequence or pages.
QVector<TSignatureInfo> ReportSignatures(const QByteArray &pdf);

// Checks every signature of the PDF against the trust given and their order
// against the sequence. NSS opens one database per process: a check after
// another database was opened counts only trust.trustedCertificates.
TSignatureCheck CheckReportSignature(const QByteArray &pdf, const TVerifyTrust &trust,
                                     const TSigningSequence &sequence);
