/*
 * Signs a PDF report through poppler with a key from an NSS certificate database, and checks the
 * signatures of a signed report. Signing prepares the database, password and certificate, compares
 * the requested meaning with the signatures already placed, then appends a new one; a failing step
 * records its reason and ends the run. Checking orders the signatures by the bytes they cover,
 * judges them with the same sequence rule and compares the pages between revisions. Both paths
 * share one process-wide database choice, which the first use fixes, so checking settles it before
 * poppler validates anything.
 */
#include "reports/ReportSigning.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <poppler-form.h>
#include <poppler-qt5.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace {
// NSS asks for the key's password through one process-wide callback; a
// second question in the same operation means it refused the first answer.
// Answering it again would make NSS ask for ever.
struct PasswordExchange
{
    // Empty when there is nothing to answer with: the callback then returns null at once.
    QByteArray password;
    // Read after an operation to learn what happened: 0 means NSS never asked, 1 that it asked
    // once, 2 or more that it asked again after the first reply.
    int questions = 0;
};
PasswordExchange &Exchange()
{
    static PasswordExchange exchange;
    return exchange;
}

// Installing it again for a later signature changes nothing, since the password is fetched from
// Exchange() when NSS asks, not when the callback is set.
void InstallPasswordCallback()
{
    Poppler::setNSSPasswordCallback([](const char *) -> char * {
        PasswordExchange &exchange = Exchange();
        // The increment stands first in the condition so that a question left unanswered is
        // counted too; CheckCertificate tells a missing password from a wrong one by this count.
        if (++exchange.questions > 1 || exchange.password.isEmpty())
            return nullptr;
        return strdup(exchange.password.constData()); // NSS frees it
    });
}

// The database NSS opened in this process; an empty text stands for the
// system's default, which poppler opens on first use.
std::optional<QString> &DatabaseInUse()
{
    // No value means no database has been chosen yet, which differs from an empty text, the choice
    // of the default.
    static std::optional<QString> database;
    return database;
}

// Opens url unless a database is open already; whether url is the one open.
bool UseDatabase(const QString &url)
{
    std::optional<QString> &inUse = DatabaseInUse();
    if (!inUse) {
        // The default needs no call to poppler, yet it takes the single place all the same: a
        // folder asked for later is refused.
        if (!url.isEmpty())
            Poppler::setNSSDir(url);
        inUse = url;
    }
    // The texts are compared, so callers pass the result of DatabaseUrl: "/keys" and "sql:/keys"
    // then count as the same database.
    return *inUse == url;
}

// "sql:DIR", "dbm:DIR" or a plain folder (NSS takes it as sql:).
QString DatabaseFolder(const QString &database)
{
    const int colon = database.indexOf(':');
    // Only a colon at index 3 marks a prefix: "sql:/keys" gives "/keys", while the drive colon of
    // "C:/keys" is at index 1 and the path stays whole.
    return colon == 3 ? database.mid(4) : database;
}

QString DatabaseUrl(const QString &database)
{
    // An unchanged text means there was no prefix: "/keys" becomes "sql:/keys", and "dbm:/keys" is
    // returned as it is.
    return DatabaseFolder(database) == database ? QStringLiteral("sql:") + database : database;
}

bool DatabaseExists(const QString &database)
{
    const QDir folder(DatabaseFolder(database));
    // cert9.db belongs to the SQL format and cert8.db to the older one; a folder with neither
    // holds no certificate database.
    return folder.exists() && (folder.exists("cert9.db") || folder.exists("cert8.db"));
}
} // namespace

namespace {
constexpr double SignatureFontSize = 16;

// A signed field with its check and where its signed bytes end: the end of
// the revision it signed.
struct TSignedField
{
    std::unique_ptr<Poppler::FormFieldSignature> field;
    Poppler::SignatureValidationInfo info;
    // 0 when the signature reports no signed range, which sorts it before the others.
    qint64 end;
};

// The signed fields in the order they were signed.
std::vector<TSignedField> SignedFields(Poppler::Document &document, int validation)
{
    std::vector<TSignedField> fields;
    for (Poppler::FormFieldSignature *field : document.signatures()) {
        // The list hands over its fields, so each is owned before the test below; an unsigned one
        // is freed by the continue.
        std::unique_ptr<Poppler::FormFieldSignature> owned(field);
        if (owned->signatureType() == Poppler::FormFieldSignature::UnsignedSignature)
            continue;
        Poppler::SignatureValidationInfo info = owned->validate(validation, QDateTime::currentDateTime());
        const QList<qint64> bounds = info.signedRangeBounds();
        // The bounds are the two signed byte ranges around the signature itself: with 0, 900,
        // 1500, 2000 the signed revision ends at 2000.
        const qint64 end = bounds.isEmpty() ? 0 : bounds.last();
        fields.push_back({std::move(owned), info, end});
    }
    // A later signature is appended to the file and covers more of it, so the rising end gives the
    // signing order even if the form lists its fields otherwise. Equal ends keep the form's order.
    std::stable_sort(fields.begin(), fields.end(),
                     [](const TSignedField &a, const TSignedField &b) { return a.end < b.end; });
    return fields;
}

QVector<TPlacedSignature> PlacedSignatures(Poppler::Document &document)
{
    QVector<TPlacedSignature> placed;
    // The certificate comes with its check; who signed counts here, not whether it is trusted.
    const int validation = Poppler::FormFieldSignature::ValidateVerifyCertificate |
                           Poppler::FormFieldSignature::ValidateWithoutOCSPRevocationCheck;
    for (const TSignedField &signedField : SignedFields(document, validation)) {
        const QByteArray der = signedField.info.certificateInfo().certificateData();
        // The digest must have the same form as certificateSha256 in CheckCertificate, hex text of
        // the DER bytes, because SequenceRefusal receives both. It stays empty when the signature
        // carries no certificate.
        placed.append({MeaningOfField(signedField.field->name()),
                       der.isEmpty() ? QByteArray() : TReportDigests::Sha256(der).toHex()});
    }
    return placed;
}
} // namespace

QString PersonalNssDatabase()
{
    return QStringLiteral("sql:") + QDir::home().filePath(QStringLiteral(".pki/nssdb"));
}

// The signer works on its own copy: ChooseOnlyCertificate writes the nickname it finds into it,
// and a second Sign on the same object looks for that nickname instead of choosing again.
TReportSigner::TReportSigner(TSigningIdentity identity) : identity(std::move(identity)) {}

// The result is false in every case, so that a failing step can record its reason and leave in one
// return statement.
bool TReportSigner::Fail(Failure why, const QString &text)
{
    failure = why;
    errorText = text;
    return false;
}

// signedPdf counts only when the result is true; otherwise ErrorText() says which step stopped.
bool TReportSigner::Sign(const QByteArray &pdf, const QString &meaning, QByteArray &signedPdf)
{
    failure = Failure::None;
    errorText.clear();
    signerName.clear();
    QByteArray password;
    // The order matters: the database and the password callback must be in place before
    // certificates are listed, and CheckCertificate needs the password. It also sets the signer's
    // name and certificate digest used below.
    if (!OpenDatabase() || !ReadPassword(password) || !CheckCertificate(password))
        return false;
    std::unique_ptr<Poppler::Document> document(Poppler::Document::loadFromData(pdf));
    if (!document || document->isLocked())
        return Fail(Failure::SigningFailed, tr("это не отчёт в PDF"));
    // Asked before anything is written, with the signatures already in the document, so a wrong
    // turn or a signer who may not sign again costs no signing operation.
    const QString refusal =
        SequenceRefusal(identity.sequence, PlacedSignatures(*document), meaning, certificateSha256);
    if (!refusal.isEmpty())
        return Fail(Failure::OutOfSequence, refusal);
    // A document without pages gives last = -1, no page and an empty text, and ends in the refusal
    // below.
    const int last = document->numPages() - 1;
    std::unique_ptr<Poppler::Page> page(last >= 0 ? document->page(last) : nullptr);
    const QString pageText = page ? page->text(QRectF()) : QString();
    // The heading on the last page serves twice: it proves that there is a place for signatures,
    // and its language selects the language of the meaning printed in the slot.
    const bool english = pageText.contains(QStringLiteral("SIGNATURES"));
    if (!english && !pageText.contains(QStringLiteral("ПОДПИСИ")))
        return Fail(Failure::OutOfSequence, tr("в отчёте нет страницы подписей"));
    const int index = identity.sequence.IndexOf(meaning);
    const QDateTime now = QDateTime::currentDateTime();
    // A local QDateTime prints in ISO form without its offset; converted to a fixed offset it
    // carries one, such as +03:00, and stays clear when read in another time zone.
    const TSignatureAppearance appearance{signerName, organisation, now.toOffsetFromUtc(now.offsetFromUtc()),
                                          identity.sequence.Text(index, english), certificateSha256};
    return SignBytes(*document, {last, index, SignatureFieldName(meaning), appearance}, password, signedPdf,
                     pdf);
}

bool TReportSigner::OpenDatabase()
{
    if (!Poppler::hasNSSSupport())
        return Fail(Failure::NoSupport, tr("библиотека PDF собрана без поддержки подписи (NSS)"));
    const QString database = identity.nssDatabase;
    // Signing needs a named database: an empty name is refused here, although for checking it
    // stands for the system's default.
    if (database.isEmpty() || !DatabaseExists(database))
        return Fail(Failure::MissingDatabase,
                    tr("база ключей NSS \"%1\" не найдена").arg(QDir::toNativeSeparators(database)));
    const QString url = DatabaseUrl(database);
    // UseDatabase has filled DatabaseInUse() by the time it returns, so the message can read its
    // value.
    if (!UseDatabase(url))
        return Fail(
            Failure::OtherDatabase,
            tr("программа уже подписывает ключами базы \"%1\"; перезапустите её, чтобы перейти на \"%2\"")
                .arg(*DatabaseInUse(), url));
    InstallPasswordCallback();
    return true;
}

// A password given directly wins, even an empty one; then comes the file. Having neither is no
// error here, since a database may have no password; CheckCertificate reports it if NSS asks.
bool TReportSigner::ReadPassword(QByteArray &password)
{
    if (identity.passwordGiven) {
        password = identity.password;
        return true;
    }
    if (identity.passwordFile.isEmpty())
        return true;
    QFile file(identity.passwordFile);
    if (!file.open(QIODevice::ReadOnly))
        return Fail(Failure::PasswordUnreadable,
                    tr("файл пароля ключа \"%1\" не читается: %2")
                        .arg(QDir::toNativeSeparators(identity.passwordFile), file.errorString()));
    // The first line, as certutil -f reads it.
    password = file.readLine();
    // Only line endings go: "abc \r\n" becomes "abc " with its space, which may belong to the
    // password.
    while (password.endsWith('\n') || password.endsWith('\r'))
        password.chop(1);
    return true;
}

bool TReportSigner::CheckCertificate(const QByteArray &password)
{
    // The counter must start at 0 for this operation, or the callback would take the first
    // question for a repeated one and refuse to answer.
    Exchange() = PasswordExchange{password, 0};
    const QVector<Poppler::CertificateInfo> certificates = Poppler::getAvailableSigningCertificates();
    const int questions = Exchange().questions;
    // One question with an empty password means that a password is needed and none was supplied.
    // One question with a password means it was accepted, and a second that it was refused.
    if (questions == 1 && password.isEmpty())
        return Fail(Failure::WrongPassword,
                    tr("база ключей NSS \"%1\" защищена паролем, а файл пароля (password_file) не указан")
                        .arg(identity.nssDatabase));
    if (questions > 1)
        return Fail(Failure::WrongPassword,
                    tr("неверный пароль базы ключей NSS \"%1\"").arg(identity.nssDatabase));
    // After this either identity.nickname is set or the failure has been recorded, so the search
    // below can rely on a name.
    if (identity.nickname.isEmpty() && !ChooseOnlyCertificate(certificates))
        return false;
    for (const Poppler::CertificateInfo &certificate : certificates) {
        if (certificate.nickName() != identity.nickname)
            continue;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // Both ends of the validity period are tested here so that the user gets the date that
        // stands in the way, not the general message of a failed signing.
        if (certificate.validityEnd() < now)
            return Fail(Failure::CertificateExpired,
                        tr("срок действия сертификата \"%1\" истёк %2")
                            .arg(identity.nickname, certificate.validityEnd().toString(Qt::ISODate)));
        if (certificate.validityStart() > now)
            return Fail(Failure::CertificateNotYetValid,
                        tr("сертификат \"%1\" действует только с %2")
                            .arg(identity.nickname, certificate.validityStart().toString(Qt::ISODate)));
        signerName = certificate.subjectInfo(Poppler::CertificateInfo::CommonName);
        // A certificate may lack a common name; the nickname then stands in, so a successful
        // signature still has a signer to show.
        if (signerName.isEmpty())
            signerName = identity.nickname;
        organisation = certificate.subjectInfo(Poppler::CertificateInfo::Organization);
        certificateSha256 = TReportDigests::Sha256(certificate.certificateData()).toHex();
        return true;
    }
    return Fail(Failure::MissingCertificate, tr("в базе ключей NSS \"%1\" нет сертификата с ключом \"%2\"")
                                                 .arg(identity.nssDatabase, identity.nickname));
}

// Without a nickname the database must hold one certificate with a key: a
// person's own database does.
bool TReportSigner::ChooseOnlyCertificate(const QVector<Poppler::CertificateInfo> &certificates)
{
    QStringList nicknames;
    for (const Poppler::CertificateInfo &certificate : certificates)
        nicknames << certificate.nickName();
    if (nicknames.size() == 1) {
        // Stored in identity because both the search in CheckCertificate and SignBytes take the
        // nickname from there.
        identity.nickname = nicknames.first();
        return true;
    }
    return Fail(Failure::MissingCertificate,
                nicknames.isEmpty()
                    ? tr("в базе ключей NSS \"%1\" нет сертификата с ключом").arg(identity.nssDatabase)
                    : tr("в базе ключей NSS \"%1\" несколько сертификатов с ключом (%2): назовите один")
                          .arg(identity.nssDatabase, nicknames.join(QStringLiteral(", "))));
}

// poppler signs into a file: a private temporary folder holds it until its
// bytes are read back.
bool TReportSigner::SignBytes(Poppler::Document &document, const TSignatureSlot &slot,
                              const QByteArray &password, QByteArray &signedPdf, const QByteArray &pdf)
{
    const QString failed = tr("подпись не создана");
    // The folder and its file are deleted on leaving this method. The QFile below is declared
    // later and so closes first, which Windows needs before it can delete the file.
    QTemporaryDir folder;
    if (!folder.isValid())
        return Fail(Failure::SigningFailed, failed);
    const QString path = folder.filePath("signed.pdf");
    std::unique_ptr<Poppler::PDFConverter> converter(document.pdfConverter());
    converter->setOutputFileName(path);
    Poppler::PDFConverter::NewSignatureData data;
    data.setCertNickname(identity.nickname);
    // The password goes to poppler here and also into Exchange() below, for the case that NSS asks
    // through the callback.
    data.setPassword(QString::fromUtf8(password));
    data.setPage(slot.page);
    // The rectangle is in fractions of the page, not in points; BlankSignatureSlots scales the
    // same rectangle to pixels when a report is checked.
    data.setBoundingRectangle(SignatureSlotOnPage(slot.index));
    data.setSignatureText(slot.appearance.Text());
    data.setFontSize(SignatureFontSize);
    data.setFontColor(Qt::black);
    data.setBorderColor(Qt::black);
    data.setBorderWidth(1);
    data.setBackgroundColor(Qt::white);
    // The name carries the meaning: MeaningOfField reads it back when the sequence is checked, so
    // both functions must agree on its form.
    data.setFieldPartialName(slot.fieldName);
    data.setReason(slot.appearance.meaning);
    data.setLocation(identity.location);
    // Filled anew because the question counted while listing certificates would make the callback
    // refuse the first one asked during signing.
    Exchange() = PasswordExchange{password, 0};
    const bool signedOk = converter->sign(data);
    // Cleared on success and failure alike, so that the password does not stay in the process-wide
    // state and a later question gets no answer.
    Exchange() = PasswordExchange{};
    QFile file(path);
    if (!signedOk || !file.open(QIODevice::ReadOnly))
        return Fail(Failure::SigningFailed, failed);
    signedPdf = file.readAll();
    // Signing must only append: the result has to begin with the exact bytes of the input and be
    // longer. A rewritten file would break the byte ranges of the signatures already in it.
    if (signedPdf.size() <= pdf.size() || !signedPdf.startsWith(pdf))
        return Fail(Failure::SigningFailed, failed);
    return true;
}

// Without a configured identity this succeeds, leaving pdf as it was and signer empty. On failure
// pdf is unchanged too and error holds the text.
bool SignWhenConfigured(const TSigningIdentity &identity, QByteArray &pdf, QString &signer, QString &error)
{
    signer.clear();
    if (!identity.configured)
        return true;
    TReportSigner reportSigner(identity);
    QByteArray signedPdf;
    // This places the first signature of the sequence; the later meanings need their own calls to
    // Sign.
    const QString meaning =
        identity.sequence.meanings.isEmpty() ? QString() : identity.sequence.meanings[0].key;
    if (!reportSigner.Sign(pdf, meaning, signedPdf)) {
        error = reportSigner.ErrorText();
        return false;
    }
    pdf = signedPdf;
    signer = reportSigner.SignerName();
    return true;
}

// Returns the 32 raw bytes; callers that compare or print a digest turn it into 64 lower-case hex
// digits.
QByteArray TReportDigests::Sha256(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

QString TReportDigests::Lines(const QByteArray &textSha256, const QByteArray &dataSha256,
                              const QString &libraryHead)
{
    // A missing digest still gets its line, with a word as the value, because PrintedDigest finds
    // the two digests by their order on the page.
    const auto hex = [](const QByteArray &digest) {
        return digest.isEmpty() ? tr("нет") : QString::fromLatin1(digest.toHex());
    };
    QString lines = tr("SHA-256 текстового отчёта: %1").arg(hex(textSha256)) + '\n' +
                    tr("SHA-256 данных прибора: %1").arg(hex(dataSha256));
    if (!libraryHead.isEmpty())
        lines += '\n' + tr("Журнал библиотеки: %1").arg(libraryHead);
    return lines;
}

namespace {
// Both labels begin with "SHA-256" in every language; the text report's comes first.
QByteArray PrintedDigest(const QString &pageText, int index)
{
    // The label may not contain a line break, but the space after the colon may, so a value that
    // the PDF text puts on the next line is still found.
    static const QRegularExpression line(QStringLiteral("SHA-256[^:\\n]*:\\s*(\\S+)"));
    QRegularExpressionMatchIterator matches = line.globalMatch(pageText);
    for (int i = 0; matches.hasNext(); ++i) {
        const QString value = matches.next().captured(1);
        // Matches are counted before their value is tested. If the text digest reads "нет", index
        // 0 gives an empty result and index 1 still finds the data digest, not shifted by one.
        if (i == index)
            return QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(value).hasMatch()
                       ? value.toLatin1()
                       : QByteArray();
    }
    return QByteArray();
}
} // namespace

QByteArray TReportDigests::PrintedTextSha256(const QString &pageText)
{
    return PrintedDigest(pageText, 0);
}

QByteArray TReportDigests::PrintedDataSha256(const QString &pageText)
{
    return PrintedDigest(pageText, 1);
}

QString TReportDigests::PrintedLibraryHead(const QString &pageText)
{
    // The head is the only "number:64 hex digits" on the page, in either language.
    static const QRegularExpression head(QStringLiteral("\\b([0-9]{1,19}:[0-9a-f]{64})\\b"));
    // The word boundaries keep a longer run of hex digits from matching in part. Without a match
    // the captured text is empty.
    return head.match(pageText).captured(1);
}

namespace {
QString SignatureStatusText(Poppler::SignatureValidationInfo::SignatureStatus status)
{
    using Info = Poppler::SignatureValidationInfo;
    switch (status) {
    case Info::SignatureValid:
        return QStringLiteral("valid");
    case Info::SignatureDigestMismatch:
        return QStringLiteral("digest mismatch: the document was changed after signing");
    case Info::SignatureDecodingError:
        return QStringLiteral("the signature cannot be decoded");
    case Info::SignatureInvalid:
        return QStringLiteral("invalid");
    // Statuses such as SignatureNotVerified share this text; Inspect counts none of them as valid.
    default:
        return QStringLiteral("cannot be verified");
    }
}

QString CertificateStatusText(Poppler::SignatureValidationInfo::CertificateStatus status)
{
    using Info = Poppler::SignatureValidationInfo;
    switch (status) {
    case Info::CertificateTrusted:
        return QStringLiteral("trusted");
    case Info::CertificateUntrustedIssuer:
        return QStringLiteral("untrusted issuer");
    case Info::CertificateUnknownIssuer:
        return QStringLiteral("issuer unknown to this computer");
    case Info::CertificateRevoked:
        return QStringLiteral("revoked");
    case Info::CertificateExpired:
        return QStringLiteral("expired at the signing time");
    default:
        return QStringLiteral("cannot be verified");
    }
}

// Whether the trust flags of the verifying database count, and which it is in words.
bool OpenTrustDatabase(const QString &database, QString &name)
{
    name = database.isEmpty() ? QStringLiteral("the system's default NSS database") : database;
    QString problem;
    // The folder is tested before UseDatabase, so that a mistyped name does not take the one place
    // for a database in this process.
    if (!database.isEmpty() && !DatabaseExists(database))
        problem = QStringLiteral("not found");
    else if (!UseDatabase(database.isEmpty() ? QString() : DatabaseUrl(database)))
        problem = QStringLiteral("this program has another database open");
    if (problem.isEmpty())
        return true;
    // The check goes on without the database: certificates listed by their digest can still be
    // trusted, and the name tells the reader why the flags were ignored.
    name += QStringLiteral(" (%1: only trusted_certificates count)").arg(problem);
    return false;
}

TSignatureInfo Inspect(const TSignedField &signedField, const TVerifyTrust &trust, bool trustFlagsCount)
{
    using Info = Poppler::SignatureValidationInfo;
    const Info &info = signedField.info;
    TSignatureInfo signature;
    signature.valid = info.signatureStatus() == Info::SignatureValid;
    signature.wholeDocument = info.signsTotalDocument();
    signature.status = SignatureStatusText(info.signatureStatus());
    signature.certificate = CertificateStatusText(info.certificateStatus());
    signature.signer = info.signerName();
    signature.signingTime = QDateTime::fromSecsSinceEpoch(info.signingTime());
    signature.reason = info.reason();
    signature.location = info.location();
    signature.meaning = MeaningOfField(signedField.field->name());
    const QByteArray der = info.certificateInfo().certificateData();
    // Hashing empty data would give a digest that looks real, so a signature without a certificate
    // keeps an empty one.
    if (!der.isEmpty())
        signature.certificateSha256 = TReportDigests::Sha256(der).toHex();
    // The list is consulted first and works without any database; its entries must be lower-case
    // hex to match. If neither way applies, trustedBy stays empty and OutcomeOf treats the
    // signature as foreign.
    if (!der.isEmpty() &&
        trust.trustedCertificates.contains(QString::fromLatin1(signature.certificateSha256)))
        signature.trustedBy = QStringLiteral("its certificate is listed in trusted_certificates");
    else if (trustFlagsCount && info.certificateStatus() == Info::CertificateTrusted)
        signature.trustedBy = QStringLiteral("the NSS database trusts its certificate authority");
    return signature;
}

// The signatures follow the sequence, in the order they were signed, each
// by another person unless the site allows one to sign twice; the last one
// signs the whole file. Any other signature is a stranger's, however valid.
TSignatureCheck::Outcome OutcomeOf(const QVector<TSignatureInfo> &signatures,
                                   const TSigningSequence &sequence)
{
    using Outcome = TSignatureCheck::Outcome;
    if (signatures.isEmpty())
        return Outcome::NotSigned;
    // The tests run in a fixed order and the first that fails names the outcome: a broken
    // signature is reported as such even if its signer is also unknown.
    if (std::any_of(signatures.begin(), signatures.end(), [](const TSignatureInfo &s) { return !s.valid; }))
        return Outcome::InvalidSignature;
    // Only the last signature can cover the whole file, as each earlier one ends where the next
    // was appended. Bytes added after the last one fail here.
    if (!signatures.last().wholeDocument)
        return Outcome::NotWholeDocument;
    QVector<TPlacedSignature> placed;
    // Replays the signing: each signature is judged against those before it, by the same
    // SequenceRefusal that Sign asks before adding one.
    for (const TSignatureInfo &signature : signatures) {
        if (signature.trustedBy.isEmpty() || signature.meaning.isEmpty())
            return Outcome::ForeignSignature;
        if (!SequenceRefusal(sequence, placed, signature.meaning, signature.certificateSha256).isEmpty())
            return Outcome::OutOfSequence;
        placed.append({signature.meaning, signature.certificateSha256});
    }
    return Outcome::Valid;
}

// What a page of one revision shows apart from its annotations (signature
// appearances are annotations): its text and its picture.
struct TPageLook
{
    QString text;
    QImage picture;
    // Counted apart because the picture is drawn with annotations hidden: a note laid over a
    // figure would otherwise go unnoticed.
    int annotations;

    bool operator==(const TPageLook &other) const
    {
        return text == other.text && picture == other.picture && annotations == other.annotations;
    }
};

// Fine enough to show a changed figure of a table; a page takes a few milliseconds.
constexpr double LookResolution = 36;

// Form widgets are drawn even with annotations hidden: the signatures' slots,
// where only their appearances go, are left out of the last page's picture.
void BlankSignatureSlots(QImage &picture)
{
    QPainter painter(&picture);
    // All slots are blanked, used or not, so that a revision with one signature and a revision
    // with three give the same picture.
    for (int i = 0; i < TSigningSequence::MaxMeanings; ++i) {
        const QRectF slot = SignatureSlotOnPage(i);
        // Fractions become pixels: on a picture 300 wide, a slot starting at 0.1 begins at pixel
        // 30. The extra 2 pixels on each side cover the border's smoothed edge.
        painter.fillRect(QRectF(slot.x() * picture.width(), slot.y() * picture.height(),
                                slot.width() * picture.width(), slot.height() * picture.height())
                             .adjusted(-2, -2, 2, 2),
                         Qt::white);
    }
}

// Signatures come as form widgets; any other annotation counts.
int AnnotationsBesideWidgets(Poppler::Page &page)
{
    const QList<Poppler::Annotation *> annotations = page.annotations();
    const int count =
        int(std::count_if(annotations.begin(), annotations.end(), [](const Poppler::Annotation *a) {
            return a->subType() != Poppler::Annotation::AWidget;
        }));
    // page.annotations() passes ownership to the caller, so the objects are freed once counted.
    qDeleteAll(annotations);
    return count;
}

// The last page's text holds the signatures' appearances: it is left out,
// and its picture without their slots.
std::vector<TPageLook> PageLooks(const QByteArray &revision)
{
    std::vector<TPageLook> looks;
    std::unique_ptr<Poppler::Document> document(Poppler::Document::loadFromData(revision));
    if (!document || document->isLocked())
        return looks;
    document->setRenderHint(Poppler::Document::HideAnnotations);
    for (int i = 0; i < document->numPages(); ++i) {
        std::unique_ptr<Poppler::Page> page(document->page(i));
        if (!page)
            return {};
        const bool last = i == document->numPages() - 1;
        QImage picture = page->renderToImage(LookResolution, LookResolution);
        if (last)
            BlankSignatureSlots(picture);
        // The last page gives an empty text in every revision, so there only the picture and the
        // annotation count can differ.
        looks.push_back({last ? QString() : page->text(QRectF()), picture, AnnotationsBesideWidgets(*page)});
    }
    return looks;
}

// Each revision after the first signature's may add a signature and its
// appearance on the last page, nothing else: every page shows the same (its
// text, the last page's apart, and its picture without annotations) and no
// page gains another annotation. The change in words; empty when none.
QString ChangeAfterFirstSignature(const QByteArray &pdf, const std::vector<qint64> &revisionEnds)
{
    // Needs at least one end, in rising order as SignedFields gives them. Cutting the file at an
    // end restores the document as it was signed: with ends 2000 and 3500, the first 2000 bytes
    // are compared with the first 3500.
    const std::vector<TPageLook> first = PageLooks(pdf.left(int(revisionEnds.front())));
    for (size_t r = 1; r < revisionEnds.size(); ++r) {
        // Each revision is compared with the first, not with the one before, so small changes
        // cannot add up. r counts from 0 and the message from 1: r = 1 is signature 2.
        const std::vector<TPageLook> later = PageLooks(pdf.left(int(revisionEnds[r])));
        if (later.size() != first.size())
            return QStringLiteral("signature %1 changes the number of pages").arg(r + 1);
        for (size_t page = 0; page < first.size(); ++page)
            if (!(later[page] == first[page]))
                return QStringLiteral("page %1 changed before signature %2").arg(page + 1).arg(r + 1);
    }
    return QString();
}
} // namespace

QVector<TSignatureInfo> ReportSignatures(const QByteArray &pdf)
{
    QVector<TSignatureInfo> signatures;
    std::unique_ptr<Poppler::Document> document(Poppler::Document::loadFromData(pdf));
    if (!document || document->isLocked())
        return signatures;
    const int validation = Poppler::FormFieldSignature::ValidateVerifyCertificate |
                           Poppler::FormFieldSignature::ValidateWithoutOCSPRevocationCheck;
    // No trust is given, so trustedBy stays empty in the results; they tell what the signatures
    // say, not whether to accept them.
    for (const TSignedField &field : SignedFields(*document, validation))
        signatures << Inspect(field, TVerifyTrust{}, false);
    return signatures;
}

TSignatureCheck CheckReportSignature(const QByteArray &pdf, const TVerifyTrust &trust,
                                     const TSigningSequence &sequence)
{
    TSignatureCheck check;
    // Before anything of NSS runs: the first use opens the database.
    const bool trustFlagsCount = OpenTrustDatabase(trust.nssDatabase, check.trustDatabase);
    std::unique_ptr<Poppler::Document> document(Poppler::Document::loadFromData(pdf));
    if (!document || document->isLocked())
        return check;
    // The digests are only read from the page here; comparing them with the text report and the
    // device data is left to the caller.
    if (std::unique_ptr<Poppler::Page> first{document->page(0)}) {
        const QString text = first->text(QRectF());
        check.printedTextSha256 = TReportDigests::PrintedTextSha256(text);
        check.printedDataSha256 = TReportDigests::PrintedDataSha256(text);
        check.printedLibraryHead = TReportDigests::PrintedLibraryHead(text);
    }
    // With revocation checks switched off, NSS (through poppler 22.12) reads
    // even a certificate its trust flags vouch for as "cannot be verified";
    // the default checks ask a certificate's OCSP responder, if it names one,
    // and an unreachable one does not fail the check.
    const std::vector<TSignedField> fields =
        SignedFields(*document, Poppler::FormFieldSignature::ValidateVerifyCertificate);
    for (const TSignedField &field : fields)
        check.signatures << Inspect(field, trust, trustFlagsCount);
    check.outcome = OutcomeOf(check.signatures, sequence);
    // Drawing every page of each revision is the costly part, so it runs only when all else holds.
    // A single signature that covers the whole file leaves no later revision to compare.
    if (check.outcome == TSignatureCheck::Outcome::Valid && fields.size() > 1) {
        std::vector<qint64> revisionEnds;
        for (const TSignedField &field : fields)
            revisionEnds.push_back(field.end);
        // A change found here overrides Valid, although each signature is intact: each one vouches
        // only for its own revision, not for what was appended between them.
        check.changedAfterSigning = ChangeAfterFirstSignature(pdf, revisionEnds);
        if (!check.changedAfterSigning.isEmpty())
            check.outcome = TSignatureCheck::Outcome::ChangedAfterSigning;
    }
    return check;
}
