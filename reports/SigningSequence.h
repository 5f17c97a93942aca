#pragma once

// What each signature of a report means and the order they follow: the
// issuing signature first ("Составил"), then review and approval by other
// people. Each signature fills its own slot on the report's last page,
// "ПОДПИСИ", and its form field is named after its meaning, so that a
// check reads the story back from the file.

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVector>

struct TSigningMeaning
{
    QString key; // "authored", "reviewed", "approved": lowercase letters and "_"
    QString russian, english;
};

struct TSigningSequence
{
    Q_DECLARE_TR_FUNCTIONS(TSigningSequence)

public:
    static constexpr int MaxMeanings = 6; // the slots one page holds

    QVector<TSigningMeaning> meanings; // in the order they are signed
    bool allowSameSigner = false;      // one certificate may sign twice
    QString error;                     // the deployment's list could not be read: nothing is signed

    // authored, reviewed, approved.
    static TSigningSequence Default();
    // Entries "key:Русский текст:English text", as [signing] sequence= lists
    // them (separated by commas); none: Default().
    static TSigningSequence Parse(const QStringList &entries, bool allowSameSigner);
    int IndexOf(const QString &key) const;
    // The meaning's text in the report's language.
    QString Text(int index, bool english) const;
};

// A signature already on a report.
struct TPlacedSignature
{
    QString meaning;              // its key; empty: a field not named by this program
    QByteArray certificateSha256; // hex
};

// Why a signature with this meaning by this certificate may not be added
// to a report carrying these; empty when it may (it is the next of the
// sequence and, unless allowed, by another certificate than each before).
QString SequenceRefusal(const TSigningSequence &sequence, const QVector<TPlacedSignature> &placed,
                        const QString &meaning, const QByteArray &certificateSha256);

// The form field of a signature: "signature-<meaning>", and back (empty
// for another name).
QString SignatureFieldName(const QString &meaning);
QString MeaningOfField(const QString &fieldName);

// Where the slot of the index-th meaning lies on the signatures page, in
// points from the page's bottom-left corner, below a title band ending at
// titleBottom (a fresh page's).
QRectF SignatureSlot(int index);
// The same as a fraction of the page, from its top-left corner, as the
// signing library takes it.
QRectF SignatureSlotOnPage(int index);

// What a signature's slot shows: who, for whom, when (with the zone), what
// it means and which certificate, in the report's language.
struct TSignatureAppearance
{
    QString name;         // the certificate's common name
    QString organisation; // its organisation; may be empty
    QDateTime time;       // with its offset from UTC
    QString meaning;      // the meaning's text
    QByteArray certificateSha256;

    QString Text() const;
};
