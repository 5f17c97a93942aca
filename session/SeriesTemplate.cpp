/*
 * Turns template bytes into a settings record plus a list of problems, and compares the result
 * with the logger at hand. Files and editor values both go through Check, which parses the XML,
 * finds the model, judges the attributes and only then converts them. The conversion has no error
 * reporting of its own, so it relies on that order. Misfit comes last, once a logger's state is
 * known, and expects a template that passed Check.
 */
#include "session/SeriesTemplate.h"

#include "base/Sha256.h"
#include "model/DeviceText.h"
#include "model/DeviceTime.h"
#include "model/LoggerFileIo.h"
#include "model/ModelCodes.h"
#include "session/SettingsFile.h"
#include "session/SettingsRules.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <cmath>

using namespace VialtoDataStruct;

namespace SeriesTemplate {
namespace {
using SettingsRules::Limits;
using Values = QMap<QString, QString>;

// Gives the free functions here a tr() with its own translation context, since they belong to no
// QObject class.
class TemplateCheck
{
    Q_DECLARE_TR_FUNCTIONS(TemplateCheck)
};

// The widest range any logger takes; each logger's own is checked when it comes.
constexpr Limits AnyThreshold = {-40, 120};
constexpr Limits Flag = {0, 1};
constexpr Limits StoreModes = {SettingsStruct::StoreModeAll, SettingsStruct::StoreModeNone};

// The name must match exactly, including case. Zero means no match, and Check refuses the template
// on it.
quint32 ModelNamed(const QString &name)
{
    for (quint32 model = 0; model < quint32(ModelNameCount); ++model)
        if (IsModelIn(model, ArchiveModelsMask) && ModelName(model) == name)
            return model;
    return 0;
}

// Tells the attributes that take fractions from those that take whole numbers. The pattern is
// anchored at both ends, so T1 is a threshold while TIME1 is not.
bool IsThreshold(const QString &key)
{
    static const QRegularExpression profile(QStringLiteral("^T[1-8]$"));
    return key == "TUP" || key == "TDOWN" || profile.match(key).hasMatch();
}

// Gives the inclusive range of a whole-number attribute. Numbered profile attributes are
// recognised by prefix, the others by the table.
Limits IntegerLimits(const QString &key)
{
    static const QMap<QString, Limits> limits{{"PERIOD", SettingsRules::PeriodMinutes},
                                              {"DELAY", SettingsRules::StartDelayMinutes},
                                              {"LINESPERPAGE", SettingsRules::LinesPerPage},
                                              {"TIMEUP", SettingsRules::AlarmDurationMinutes},
                                              {"TIMEDOWN", SettingsRules::AlarmDurationMinutes},
                                              {"STOREMODE", StoreModes},
                                              {"BUTTON", Flag},
                                              {"DATE", {1, 31}},
                                              {"MONTH", {1, 12}},
                                              {"YEAR", {0, 99}},
                                              {"HOURS", {0, 23}},
                                              {"MINUTES", {0, 59}}};
    if (key.startsWith("ONCE") || key.startsWith("MAX"))
        return Flag;
    // TIMEUP and TIMEDOWN share the prefix of TIME1 and its siblings but are alarm durations, so
    // they must fall through to the table.
    if (key.startsWith("TIME") && key != "TIMEUP" && key != "TIMEDOWN")
        return SettingsRules::ProfileDurationMinutes;
    // A key without an entry gets 0..0 and would accept only zero, so a new whole-number attribute
    // needs its range added above.
    return limits.value(key, {0, 0});
}

QString OutOfRange(const QString &key, const QString &value, Limits limits)
{
    return TemplateCheck::tr("%1 = %2: вне диапазона %3..%4")
        .arg(key, value)
        .arg(limits.minimum)
        .arg(limits.maximum);
}

// Returns an empty string when the text is acceptable. The length is counted in UTF-16 units, as
// QString counts it.
QString TextProblem(const QString &key, const QString &text)
{
    if (text.isEmpty() || text.size() > SettingsRules::OwnerTextLength)
        return TemplateCheck::tr("%1: от 1 до %2 символов").arg(key).arg(SettingsRules::OwnerTextLength);
    // The text goes to the device's form and back, and has to return unchanged. Without this a
    // character lost in the conversion would only be noticed on the logger.
    const QByteArray stored = ToDeviceText(text);
    if (SettingsFile::WithoutControlCharacters(text) != text ||
        FromDeviceText(stored.constData(), stored.size()) != text)
        return TemplateCheck::tr("%1: символы, которых прибор не хранит").arg(key);
    return QString();
}

// Judges one attribute by its key and returns an empty string when it is fine. Thresholds are
// picked out before the whole-number branch, which would refuse a value such as 2.5.
QString ValueProblem(const QString &key, const QString &value)
{
    if (key == "COMPANY" || key == "PRODUCT" || key == "PERSON")
        return TextProblem(key, value);
    if (key == "UTCH" || key == "UTCM")
        return QString(); // the time zone follows the computer at each write
    bool ok = false;
    if (IsThreshold(key)) {
        const double number = value.trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(number))
            return TemplateCheck::tr("%1 = «%2»: не число").arg(key, value);
        return number < AnyThreshold.minimum || number > AnyThreshold.maximum
                   ? OutOfRange(key, value, AnyThreshold)
                   : QString();
    }
    // toInt also fails on an empty value, on 5.0 and on a number too large for int, so these are
    // reported as not whole rather than read as zero.
    const int number = value.trimmed().toInt(&ok);
    if (!ok)
        return TemplateCheck::tr("%1 = «%2»: не целое число").arg(key, value);
    const Limits limits = IntegerLimits(key);
    return number < limits.minimum || number > limits.maximum ? OutOfRange(key, value, limits) : QString();
}

// Collects the problems instead of stopping at the first: missing attributes in the order a
// template is written, then unknown or bad ones in key order. The time zone pair may be absent.
QStringList AttributeProblems(const Values &values, const QStringList &expected)
{
    QStringList problems;
    for (const QString &key : expected)
        if (!values.contains(key) && key != "UTCH" && key != "UTCM")
            problems << TemplateCheck::tr("Нет атрибута %1").arg(key);
    const QSet<QString> known(expected.begin(), expected.end());
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (!known.contains(it.key()))
            problems << TemplateCheck::tr("Неизвестный атрибут %1").arg(it.key());
        else if (const QString problem = ValueProblem(it.key(), it.value()); !problem.isEmpty())
            problems << problem;
    }
    return problems;
}

// A missing or unreadable value would silently become 0, so this is called only after
// AttributeProblems found nothing. Trimming matches ValueProblem, which accepts surrounding
// spaces.
int Integer(const Values &values, const char *key)
{
    return values.value(key).trimmed().toInt();
}

float Threshold(const Values &values, const QString &key)
{
    return float(values.value(key).trimmed().toDouble());
}

// Fills a record from values that already passed the checks. UTCH and UTCM are not copied, and
// fields the model has no attributes for keep their initial values.
SettingsRecord ToRecord(const Values &values, quint32 model)
{
    SettingsRecord record{};
    ToDeviceText(values.value("COMPANY"), record.company);
    ToDeviceText(values.value("PRODUCT"), record.product);
    ToDeviceText(values.value("PERSON"), record.person);
    record.period = Integer(values, "PERIOD");
    record.delay = Integer(values, "DELAY");
    record.startByButton = Integer(values, "BUTTON") != 0 ? 1 : 0;
    record.startDay = Integer(values, "DATE");
    record.startMonth = Integer(values, "MONTH");
    record.startYear = Integer(values, "YEAR");
    record.startHour = Integer(values, "HOURS");
    record.startMinute = Integer(values, "MINUTES");
    record.linesPerPage = Integer(values, "LINESPERPAGE");
    // The pointer is null for a model without a store mode. SettingsEntries uses the same test to
    // decide whether STOREMODE is expected at all.
    if (qint32 *storeMode = record.StoreMode(model))
        *storeMode = Integer(values, "STOREMODE");
    if (IsModelIn(model, AlarmModelsMask)) {
        record.alarm.alarmHigh = Threshold(values, "TUP");
        record.alarm.alarmLow = Threshold(values, "TDOWN");
        record.alarm.timeUp = Integer(values, "TIMEUP");
        record.alarm.timeDown = Integer(values, "TIMEDOWN");
    } else if (IsModelIn(model, ProfileModelsMask)) {
        for (int i = 0; i < ProfileRangeCount; ++i) {
            // Attributes count from 1 and ranges from 0, so T1, TIME1, ONCE1 and MAX1 fill
            // range[0]. With ONCE1 = 1 and MAX1 = 0 its flags are ProfileRangeOnce alone.
            const QString n = QString::number(i + 1);
            ProfileRange &range = record.profile.range[i];
            range.threshold = Threshold(values, "T" + n);
            range.duration = values.value("TIME" + n).trimmed().toInt();
            range.flags = (values.value("ONCE" + n).trimmed().toInt() != 0 ? ProfileRangeOnce : 0) |
                          (values.value("MAX" + n).trimmed().toInt() != 0 ? ProfileRangeAbove : 0);
        }
    }
    return record;
}

// Asks the code that writes templates for its keys, using a blank record and ignoring the values,
// so the expected names follow the written ones without a second list.
QStringList KeysOf(quint32 model)
{
    QStringList keys;
    for (const SettingsFile::Entry &entry : SettingsFile::SettingsEntries(SettingsRecord{}, model))
        keys << entry.first;
    return keys;
}

// Families share one settings image: a USB template fits the NFC logger of its kind.
quint32 Family(quint32 model)
{
    for (const quint32 mask : {BaseModelsMask, AlarmModelsMask, ProfileModelsMask})
        if (IsModelIn(model, mask))
            return mask;
    return 0;
}

// Basic models give an empty list, so Misfit has no threshold to compare for them.
QVector<float> Thresholds(const SettingsRecord &settings, quint32 model)
{
    if (IsModelIn(model, AlarmModelsMask))
        return {settings.alarm.alarmHigh, settings.alarm.alarmLow};
    QVector<float> thresholds;
    if (IsModelIn(model, ProfileModelsMask))
        for (const ProfileRange &range : settings.profile.range)
            thresholds << range.threshold;
    return thresholds;
}
} // namespace

Checked Check(const QByteArray &bytes)
{
    Checked checked;
    // The hash is taken before parsing, so a refused template can still be identified by it.
    checked.sha256 = Sha256Hex(bytes);
    const std::optional<SettingsFile::ParsedTemplate> parsed = SettingsFile::ParseTemplate(bytes);
    if (!parsed) {
        checked.problems << TemplateCheck::tr("Это не файл шаблона: текст не читается как XML");
        return checked;
    }
    checked.model = ModelNamed(parsed->modelName);
    if (checked.model == 0) {
        checked.problems
            << TemplateCheck::tr("Шаблон для «%1»: серию таких приборов не настроить").arg(parsed->modelName);
        return checked;
    }
    // Any problem ends the check here, because ToRecord would turn a bad value into zero.
    checked.problems = AttributeProblems(parsed->values, KeysOf(checked.model));
    if (!checked.problems.isEmpty())
        return checked;
    checked.settings = ToRecord(parsed->values, checked.model);
    // Day and month passed their own ranges separately, which still lets 31 April through. The
    // year has two digits: 24 becomes 2024.
    const QDate start(checked.settings.startYear + 2000, checked.settings.startMonth,
                      checked.settings.startDay);
    if (!start.isValid())
        checked.problems << TemplateCheck::tr("Дата старта %1 не существует")
                                .arg(QStringLiteral("%1.%2.%3")
                                         .arg(checked.settings.startDay, 2, 10, QLatin1Char('0'))
                                         .arg(checked.settings.startMonth, 2, 10, QLatin1Char('0'))
                                         .arg(checked.settings.startYear + 2000));
    return checked;
}

Checked CheckFile(const QString &path)
{
    QFile file;
    QString refusal;
    if (!OpenRegularFile(file, path, refusal)) {
        Checked unread;
        unread.problems << refusal;
        return unread;
    }
    // One byte beyond the limit is enough to recognise a file that is too large without reading
    // all of it; a file of exactly the limit passes. A failed read gives empty bytes, which Check
    // refuses as unreadable XML.
    const QByteArray bytes = file.read(SettingsFile::MaxTemplateBytes + 1);
    if (bytes.size() > SettingsFile::MaxTemplateBytes) {
        Checked tooLarge;
        tooLarge.problems << TemplateCheck::tr("больше 1 МиБ: это не шаблон");
        return tooLarge;
    }
    return Check(bytes);
}

// Writes the values out as a template and checks those bytes, so the editor's values meet the same
// rules as a file and get a hash too. Thresholds are thereby rounded to six significant digits.
Checked FromEditor(const SettingsRecord &edited, quint32 model)
{
    return Check(SettingsFile::TemplateBytes(ModelName(model), SettingsFile::SettingsEntries(edited, model)));
}

QString Misfit(const Checked &checked, const StateStruct &state)
{
    // The test for zero is needed because two models outside the three families would otherwise
    // count as the same family.
    if (Family(state.model) == 0 || Family(state.model) != Family(checked.model))
        return TemplateCheck::tr("шаблон для %1, а прибор — %2")
            .arg(ModelName(checked.model), ModelName(state.model).isEmpty()
                                               ? TemplateCheck::tr("модель %1").arg(state.model)
                                               : ModelName(state.model));
    // Check used the widest range; this one belongs to the logger itself. Its bounds are allowed,
    // and the first threshold outside them is the one reported.
    const Limits range = SettingsRules::ThresholdRange(state);
    for (const float threshold : Thresholds(checked.settings, checked.model))
        if (threshold < range.minimum || threshold > range.maximum)
            return TemplateCheck::tr("порог %1 °C вне диапазона прибора %2..%3 °C")
                .arg(SettingsFile::Temperature(threshold))
                .arg(range.minimum)
                .arg(range.maximum);
    return QString();
}

} // namespace SeriesTemplate
