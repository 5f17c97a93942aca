/*
 * Turns an audit trail head into a signed message and reads it back. Going out, Text builds a few
 * plain lines and Sign pipes them through cmsutil. Coming in, Read has OpenSSL check the signature
 * and hand over the content, then settles whether the signer is trusted, and only then looks for
 * the head line. Text and Read must agree on the first line and on the form of the head line.
 */
#include "Checkpoint.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>

namespace Checkpoint {

namespace {
// Text writes this line and Read insists on it, so changing it makes checkpoints already written
// unreadable.
constexpr char FirstLine[] = "tevrok-vialto-library checkpoint";
// Applied to the start and to the finish separately, so one run may take up to two minutes in all.
constexpr int ToolTimeoutMs = 60000;

// "sql:DIR", "dbm:DIR" or a plain folder, as NSS tools take it.
QString DatabaseArgument(const QString &database)
{
    // A colon at index 3 counts as a given database type: "sql:/srv/nss" stays as it is, while
    // "/srv/nss" becomes "sql:/srv/nss".
    return database.indexOf(QLatin1Char(':')) == 3 ? database : QStringLiteral("sql:") + database;
}

// Runs cmsutil with input on its stdin. The arguments go as a list without a shell, so spaces or
// quotes in a nickname or path need no escaping. True means exit code 0; otherwise error says
// whether the start, the finish or the tool itself failed.
bool RunNssTool(const QStringList &arguments, const QByteArray &input, QByteArray &output, QString &error)
{
    QProcess process;
    process.start(QStringLiteral("cmsutil"), arguments);
    if (!process.waitForStarted(ToolTimeoutMs)) {
        error = QCoreApplication::translate("LibraryTool", "cmsutil (libnss3-tools) не запускается: %1")
                    .arg(process.errorString());
        return false;
    }
    process.write(input);
    // Closing the channel is what tells cmsutil that its input has ended; without it the tool
    // would wait for more until the timeout.
    process.closeWriteChannel();
    if (!process.waitForFinished(ToolTimeoutMs) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        error = QCoreApplication::translate("LibraryTool", "cmsutil не завершился");
        return false;
    }
    output = process.readAllStandardOutput();
    if (process.exitCode() == 0)
        return true;
    error = QStringLiteral("cmsutil: %1")
                .arg(QString::fromLocal8Bit(process.readAllStandardError()).simplified());
    return false;
}

// The free function is a template argument, so the unique_ptr needs no deleter passed in when it
// is built.
template <typename T, void (*Free)(T *)> struct Freer
{
    void operator()(T *pointer) const { Free(pointer); }
};
using Bio = std::unique_ptr<BIO, Freer<BIO, BIO_free_all>>;
using Cms = std::unique_ptr<CMS_ContentInfo, Freer<CMS_ContentInfo, CMS_ContentInfo_free>>;

// The signed content when the signature holds for the certificate it carries (trust aside),
// and that certificate's SHA-256.
std::optional<QByteArray> SignedContent(const QByteArray &message, QString &signerSha256, QString &error)
{
    // The BIO reads straight from message's memory without a copy, so message must outlive it.
    Bio in(BIO_new_mem_buf(message.constData(), message.size()));
    Cms cms(in ? d2i_CMS_bio(in.get(), nullptr) : nullptr);
    if (!cms) {
        error = QCoreApplication::translate("LibraryTool", "контрольная точка — не сообщение CMS");
        return std::nullopt;
    }
    // With exactly one signature, the certificate hashed below is sure to belong to the signature
    // that was checked.
    if (CMS_get0_SignerInfos(cms.get()) == nullptr ||
        sk_CMS_SignerInfo_num(CMS_get0_SignerInfos(cms.get())) != 1) {
        error =
            QCoreApplication::translate("LibraryTool", "в контрольной точке должна быть ровно одна подпись");
        return std::nullopt;
    }
    Bio out(BIO_new(BIO_s_mem()));
    // No certificate store is passed and the chain check is switched off: this proves only that
    // the content matches the signature, and Read decides on trust. CMS_BINARY keeps line ends
    // from being converted.
    if (!out || CMS_verify(cms.get(), nullptr, nullptr, nullptr, out.get(),
                           CMS_NO_SIGNER_CERT_VERIFY | CMS_BINARY) != 1) {
        error = QCoreApplication::translate(
            "LibraryTool", "подпись контрольной точки недействительна: её изменили или подделали");
        return std::nullopt;
    }
    STACK_OF(X509) *signers = CMS_get0_signers(cms.get());
    // If no digest can be made, signerSha256 is left unset; the signer can then be accepted only
    // through the NSS database.
    if (signers && sk_X509_num(signers) == 1) {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int size = 0;
        if (X509_digest(sk_X509_value(signers, 0), EVP_sha256(), digest, &size) == 1)
            signerSha256 =
                QString::fromLatin1(QByteArray(reinterpret_cast<char *>(digest), int(size)).toHex());
    }
    // The stack is the caller's to free, but its certificates belong to the CMS message, hence
    // sk_X509_free and not the variant that also frees the elements.
    sk_X509_free(signers);
    char *data = nullptr;
    // data points into the BIO's own buffer, so the bytes are copied into the result before out is
    // freed.
    const long size = BIO_get_mem_data(out.get(), &data);
    return QByteArray(data, int(size));
}

// Whether the NSS database's trust flags let the signer sign (cmsutil says "GoodSignature").
bool TrustedInDatabase(const QByteArray &message, const QString &database)
{
    // Without a database nobody is trusted through it, and a cmsutil run that fails counts the
    // same; its error text is dropped because Read gives its own.
    if (database.isEmpty())
        return false;
    QByteArray output;
    QString ignored;
    if (!RunNssTool({"-D", "-n", "-h", "2", "-d", DatabaseArgument(database)}, message, output, ignored))
        return false;
    return output.contains("nsigners=1;") && output.contains("signer0.status=GoodSignature;");
}
} // namespace

// Read uses only the first line and the head line; the library and the time inform people. All
// values go into a single arg() call, so a "%3" inside the URI is not taken for a placeholder.
QByteArray Text(const Library::ChainHead &head, const QString &libraryUri)
{
    return QStringLiteral("%1\nlibrary: %2\nhead: %3\nat: %4\n")
        .arg(QLatin1String(FirstLine), libraryUri, head.Text(),
             QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs))
        .toUtf8();
}

std::optional<QByteArray> Sign(const QByteArray &text, const TSigningIdentity &identity, QString &error)
{
    if (!identity.configured) {
        error = QCoreApplication::translate(
            "LibraryTool",
            "в tevrok-vialto-report.ini нет подписи [signing]: контрольную точку нужно подписать");
        return std::nullopt;
    }
    // An empty password file answers a database without a password, so that cmsutil never prompts.
    const QString passwordFile =
        identity.passwordFile.isEmpty() ? QStringLiteral("/dev/null") : identity.passwordFile;
    QByteArray message;
    if (!RunNssTool({"-S", "-G", "-Y", "NONE", "-H", "SHA256", "-N", identity.nickname, "-d",
                     DatabaseArgument(identity.nssDatabase), "-f", passwordFile},
                    text, message, error))
        return std::nullopt;
    // Exit code 0 alone is not enough: an empty output would otherwise be saved as a checkpoint.
    if (message.isEmpty()) {
        error = QCoreApplication::translate("LibraryTool", "cmsutil не записал подпись");
        return std::nullopt;
    }
    return message;
}

// The order matters: the text is parsed only after the signature and the signer have passed.
// signerSha256 is filled in before the trust decision, so a refusal can still name the
// certificate.
std::optional<Library::ChainHead> Read(const QByteArray &message, const TVerifyTrust &trust,
                                       QString &signerSha256, QString &error)
{
    const std::optional<QByteArray> content = SignedContent(message, signerSha256, error);
    if (!content)
        return std::nullopt;
    // The digest is made in lower-case hex while a configured list may use capitals, hence the
    // case-insensitive match. A listed certificate spares the cmsutil run.
    const bool listed =
        !signerSha256.isEmpty() && trust.trustedCertificates.contains(signerSha256, Qt::CaseInsensitive);
    if (!listed && !TrustedInDatabase(message, trust.nssDatabase)) {
        error = QCoreApplication::translate(
                    "LibraryTool", "подписавшему контрольную точку (сертификат SHA-256 %1) здесь не доверяют")
                    .arg(signerSha256.isEmpty() ? QCoreApplication::translate("LibraryTool", "неизвестен")
                                                : signerSha256);
        return std::nullopt;
    }
    // MultilineOption lets ^ and $ match at each line, as the head stands in the third one. The
    // head must be free of blanks to match.
    static const QRegularExpression headLine(QStringLiteral("^head: (\\S+)$"),
                                             QRegularExpression::MultilineOption);
    const QString text = QString::fromUtf8(*content);
    const std::optional<Library::ChainHead> head =
        text.startsWith(QLatin1String(FirstLine))
            ? Library::ChainHead::Parse(headLine.match(text).captured(1))
            : std::nullopt;
    if (!head)
        error = QCoreApplication::translate("LibraryTool", "в контрольной точке нет строки head");
    return head;
}

} // namespace Checkpoint
