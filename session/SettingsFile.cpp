/*
 * Converts a settings record into an ordered list of key and value texts, and that list into
 * settings file lines, template XML or a JSON list of changes. It also reads template XML back
 * into a model name and a map of values, without judging either. The order of the entries matters,
 * since Changes compares two lists position by position.
 */
#include "session/SettingsFile.h"

#include "model/DeviceText.h"
#include "model/ModelCodes.h"

#include <QJsonArray>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

using VialtoDataStruct::SettingsStruct::TSettings;

namespace SettingsFile {
namespace {
QString Number(qint64 value)
{
    return QString::number(value);
}

// Adds the entries that depend on the model. SeriesTemplate reads the same keys back, so a key
// renamed or added here must be changed there as well.
void AppendTail(const TSettings &record, quint32 model, Entries &entries)
{
    if (const qint32 *storeMode = record.StoreMode(model))
        entries << Entry{"STOREMODE", Number(*storeMode)};
    if (IsModelIn(model, AlarmModelsMask)) {
        entries << Entry{"TUP", Temperature(record.alarm.alarmHigh)}
                << Entry{"TIMEUP", Number(record.alarm.timeUp)}
                << Entry{"TDOWN", Temperature(record.alarm.alarmLow)}
                << Entry{"TIMEDOWN", Number(record.alarm.timeDown)};
    } else if (IsModelIn(model, ProfileModelsMask)) {
        for (int i = 0; i < ProfileRangeCount; ++i) {
            const ProfileRange &range = record.profile.range[i];
            const QString n = Number(i + 1);
            entries << Entry{"T" + n, Temperature(range.threshold)}
                    << Entry{"TIME" + n, Number(range.duration)}
                    << Entry{"ONCE" + n, Number(range.flags & ProfileRangeOnce ? 1 : 0)}
                    << Entry{"MAX" + n, Number(range.flags & ProfileRangeAbove ? 1 : 0)};
        }
    }
}

// Control characters are dropped from the three texts because a line break inside one would split
// its line in FileBytes.
void AppendCommon(const TSettings &record, Entries &entries)
{
    entries << Entry{"COMPANY", WithoutControlCharacters(FromDeviceText(record.company))}
            << Entry{"PRODUCT", WithoutControlCharacters(FromDeviceText(record.product))}
            << Entry{"PERSON", WithoutControlCharacters(FromDeviceText(record.person))}
            << Entry{"PERIOD", Number(record.period)} << Entry{"DELAY", Number(record.delay)}
            << Entry{"BUTTON", Number(record.startByButton != 0 ? 1 : 0)}
            << Entry{"DATE", Number(record.startDay)} << Entry{"MONTH", Number(record.startMonth)}
            << Entry{"YEAR", Number(record.startYear)} << Entry{"HOURS", Number(record.startHour)}
            << Entry{"MINUTES", Number(record.startMinute)}
            << Entry{"LINESPERPAGE", Number(record.linesPerPage)} << Entry{"UTCH", Number(record.utcHours)}
            << Entry{"UTCM", Number(record.utcMinutes)};
}
} // namespace

// Six significant digits hide the noise of a float: 0.1f widened to double still prints as 0.1.
// The decimal separator is a point whatever the computer's locale.
QString Temperature(double value)
{
    return QString::number(value, 'g', 6);
}

QString WithoutControlCharacters(const QString &text)
{
    QString clean;
    clean.reserve(text.size());
    for (const QChar c : text)
        if (c.category() != QChar::Other_Control)
            clean += c;
    return clean;
}

// A model outside the archive models gets an empty list. For one model the keys and their order
// stay the same whatever the record holds, which Changes depends on.
Entries SettingsEntries(const TSettings &record, quint32 model)
{
    Entries entries;
    if (!IsModelIn(model, ArchiveModelsMask))
        return entries;
    AppendTail(record, model, entries);
    AppendCommon(record, entries);
    return entries;
}

Entries FactoryEntries(const TManufactureSettings &factory)
{
    return {{"CALIB_P0_MEAS", Temperature(factory.p0Measured)},
            {"CALIB_P0_TRUE", Temperature(factory.p0True)},
            {"CALIB_P1_MEAS", Temperature(factory.p1Measured)},
            {"CALIB_P1_TRUE", Temperature(factory.p1True)},
            {"SERIAL_NUM", Number(factory.serial)}};
}

QByteArray FileBytes(const Entries &entries)
{
    QByteArray bytes;
    for (const Entry &entry : entries)
        bytes += ToDeviceText(entry.first + QLatin1Char('=') + entry.second) + "\r\n";
    return bytes;
}

// Goes through the new entries only, so a key found just in the old list is not reported. PERIOD
// going from 5 to 10 gives PERIOD: ["5", "10"].
QJsonObject Changes(const Entries &before, const Entries &after)
{
    QJsonObject changes;
    for (int i = 0; i < after.size(); ++i) {
        // A missing or different key at this position counts as an empty old value, so an empty
        // new value is then no change.
        const QString old =
            i < before.size() && before[i].first == after[i].first ? before[i].second : QString();
        if (old != after[i].second)
            changes.insert(after[i].first, QJsonArray{old, after[i].second});
    }
    return changes;
}

QByteArray StorageCommand()
{
    return QByteArrayLiteral("CMD=1");
}

QByteArray TemplateBytes(const QString &modelName, const Entries &entries)
{
    QByteArray bytes;
    QXmlStreamWriter writer(&bytes);
    writer.setAutoFormatting(true);
    // The writer keeps this tag open for attributes, so they have to follow before anything else
    // is written.
    writer.writeEmptyElement(modelName);
    for (const Entry &entry : entries)
        writer.writeAttribute(entry.first, entry.second);
    writer.writeEndDocument();
    return bytes;
}

// The first element names the model. Attributes of nested elements go into the same map, where a
// later value replaces an earlier one of the same name.
std::optional<ParsedTemplate> ParseTemplate(const QByteArray &bytes)
{
    QXmlStreamReader reader(bytes);
    ParsedTemplate parsed;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (parsed.modelName.isEmpty())
            parsed.modelName = reader.name().toString();
        for (const QXmlStreamAttribute &attribute : reader.attributes())
            parsed.values.insert(attribute.name().toString(), attribute.value().toString());
    }
    // atEnd() is also true after an error, so the loop may have stopped halfway; what was gathered
    // until then is discarded.
    if (reader.hasError() || parsed.modelName.isEmpty())
        return std::nullopt;
    return parsed;
}

} // namespace SettingsFile
