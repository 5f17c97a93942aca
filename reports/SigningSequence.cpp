/*
 * Decides which signature may come next on a report, and where and with what text it appears.
 * Parse() or Default() gives the ordered list of meanings, and an index in that list is both a
 * meaning's turn and its slot on the page. SequenceRefusal() compares the signatures already
 * placed with the list. A parse error travels inside the sequence and comes out there as the
 * reason for refusing.
 */
#include "reports/SigningSequence.h"

#include "reports/PdfGeometry.h"

#include <QRegularExpression>

TSigningSequence TSigningSequence::Default()
{
    TSigningSequence sequence;
    sequence.meanings = {
        {QStringLiteral("authored"), QStringLiteral("Составил"), QStringLiteral("Authored")},
        {QStringLiteral("reviewed"), QStringLiteral("Проверил"), QStringLiteral("Reviewed")},
        {QStringLiteral("approved"), QStringLiteral("Утвердил"), QStringLiteral("Approved")}};
    return sequence;
}

TSigningSequence TSigningSequence::Parse(const QStringList &entries, bool allowSameSigner)
{
    // A configured list replaces the default one as a whole; with no entries the loop below does
    // nothing.
    TSigningSequence sequence = entries.isEmpty() ? Default() : TSigningSequence();
    sequence.allowSameSigner = allowSameSigner;
    static const QRegularExpression key(QStringLiteral("^[a-z_]{1,32}$"));
    for (const QString &entry : entries) {
        // Exactly three parts are accepted, so neither text may contain a colon: a:b:c:d splits
        // into four and is refused.
        const QStringList parts = entry.split(QLatin1Char(':'));
        const bool wellFormed = parts.size() == 3 && key.match(parts[0].trimmed()).hasMatch() &&
                                !parts[1].trimmed().isEmpty() && !parts[2].trimmed().isEmpty();
        // A repeated key is refused because IndexOf() finds only the first. The entries read
        // before the bad one stay in the sequence, so error must be looked at before meanings.
        if (!wellFormed || sequence.IndexOf(parts[0].trimmed()) >= 0) {
            sequence.error = tr("неверная запись последовательности подписей \"%1\" (нужно ключ:Текст:Text)")
                                 .arg(entry.trimmed());
            return sequence;
        }
        sequence.meanings.append({parts[0].trimmed(), parts[1].trimmed(), parts[2].trimmed()});
    }
    if (sequence.meanings.size() > MaxMeanings)
        sequence.error = tr("в последовательности подписей больше %1 записей").arg(MaxMeanings);
    return sequence;
}

int TSigningSequence::IndexOf(const QString &key) const
{
    for (int i = 0; i < meanings.size(); ++i)
        if (meanings[i].key == key)
            return i;
    return -1;
}

QString TSigningSequence::Text(int index, bool english) const
{
    return english ? meanings[index].english : meanings[index].russian;
}

QString SequenceRefusal(const TSigningSequence &sequence, const QVector<TPlacedSignature> &placed,
                        const QString &meaning, const QByteArray &certificateSha256)
{
    if (!sequence.error.isEmpty())
        return sequence.error;
    const int index = sequence.IndexOf(meaning);
    if (index < 0)
        return QCoreApplication::translate("TSigningSequence",
                                           "подписи \"%1\" нет в последовательности подписей")
            .arg(meaning);
    // The placed signatures must be the start of the sequence, without a gap. The two comparisons
    // of index with their count rely on this: after authored alone the count is 1, so reviewed (1)
    // may follow, authored (0) is a repeat and approved (2) comes too early.
    for (int i = 0; i < placed.size(); ++i)
        if (i >= sequence.meanings.size() || placed[i].meaning != sequence.meanings[i].key)
            return QCoreApplication::translate("TSigningSequence",
                                               "на отчёте есть подпись вне последовательности подписей");
    if (index < placed.size())
        return QCoreApplication::translate("TSigningSequence", "отчёт уже подписан как \"%1\"").arg(meaning);
    if (index > placed.size())
        return QCoreApplication::translate("TSigningSequence",
                                           "подпись \"%1\" может следовать только за подписью \"%2\"")
            .arg(meaning, sequence.meanings[index - 1].key);
    if (!sequence.allowSameSigner)
        for (const TPlacedSignature &signature : placed)
            if (signature.certificateSha256 == certificateSha256)
                return QCoreApplication::translate(
                    "TSigningSequence",
                    "этот сертификат уже подписал отчёт; вторую подпись ставит другой человек");
    return QString();
}

namespace {
constexpr char FieldPrefix[] = "signature-";
} // namespace

QString SignatureFieldName(const QString &meaning)
{
    return QLatin1String(FieldPrefix) + meaning;
}

QString MeaningOfField(const QString &fieldName)
{
    return fieldName.startsWith(QLatin1String(FieldPrefix)) ? fieldName.mid(int(qstrlen(FieldPrefix)))
                                                            : QString();
}

namespace {
constexpr double SlotLeft = 300, SlotWidth = 600, SlotHeight = 120, SlotGap = 40;
// Below the section title band of a fresh page.
constexpr double FirstSlotTop = PdfPage::FirstY - 23 - 30;
} // namespace

QRectF SignatureSlot(int index)
{
    // Slots go down the page in steps of 160 points, 120 of height and 40 of gap: the top of slot
    // 2 lies 320 below that of slot 0.
    const double top = FirstSlotTop - index * (SlotHeight + SlotGap);
    return QRectF(SlotLeft, top - SlotHeight, SlotWidth, SlotHeight);
}

QRectF SignatureSlotOnPage(int index)
{
    // The y axis is turned over here, so the slot's upper edge gives the y: an edge 100 points
    // below the top of the page becomes 100 / Height.
    const QRectF slot = SignatureSlot(index);
    const double slotTop = slot.y() + slot.height(); // slot.y() is its bottom edge
    return QRectF(slot.x() / PdfPage::Width, (PdfPage::Height - slotTop) / PdfPage::Height,
                  slot.width() / PdfPage::Width, slot.height() / PdfPage::Height);
}

QString TSignatureAppearance::Text() const
{
    const int offset = time.offsetFromUtc();
    // The sign is taken apart from the digits, or an offset of -1800 seconds would lose it in the
    // zero hours. An offset of -12600 gives UTC-03:30.
    const QString zone = QStringLiteral("UTC%1%2:%3")
                             .arg(offset < 0 ? '-' : '+')
                             .arg(qAbs(offset) / 3600, 2, 10, QLatin1Char('0'))
                             .arg(qAbs(offset) % 3600 / 60, 2, 10, QLatin1Char('0'));
    QStringList lines{meaning, name};
    if (!organisation.isEmpty())
        lines << organisation;
    lines << time.toString(QStringLiteral("dd.MM.yyyy hh:mm ")) + zone
          << QStringLiteral("SHA-256 %1…").arg(QString::fromLatin1(certificateSha256.left(16)));
    return lines.join(QLatin1Char('\n'));
}
