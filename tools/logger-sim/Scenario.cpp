/*
 * Turns the text of a scenario into the logger's state, factory data, settings, sessions and
 * faults. The text is first split into sections of entries and only then applied, because the
 * model set in [logger] decides what other sections may hold, wherever it stands. Each entry goes
 * to the function for its section, which picks the field by key and leaves most conversions to
 * shared readers. The first error in the text stops the work and is returned with its line number.
 * Status and factory serial are derived last, if the text left them out.
 */
#include "Scenario.h"

#include "model/DeviceText.h"
#include "model/ModelCodes.h"
#include "model/PatientTraits.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QStringList>

#include <cstring>
#include <functional>

namespace LoggerSim {
namespace {

using VialtoDataStruct::StateStruct;
using VialtoDataStruct::SettingsStruct::TSettings;

// Raw samples count tenths of a degree from -50.0, so this limit stands for 2047 / 10 - 50 =
// 154.7.
constexpr int RawMax = 2047;
// Highest code the "model" key takes. Codes within the range are told apart later, by model masks
// and by the archive record size.
constexpr int ModelCodeMax = 13;

// One "key = value" line and where it stood, for the messages.
struct Entry
{
    // Counted from 1.
    int line;
    // Lower-cased by ReadLines, so a key added to the comparisons below must be spelled in lower
    // case.
    QString key;
    // Trimmed, but its case is kept for names and texts. Fixed words are therefore case-sensitive:
    // "yes" is accepted and "Yes" is not.
    QString value;
};

// Flag words of a status byte and the bits they set.
using FlagWords = QHash<QString, quint8>;

// Built on the first call and shared afterwards. Flags also lists the keys of this table in its
// error message, so a word added here is both accepted and reported.
const FlagWords &StatusWords()
{
    static const FlagWords words{
        {"off", VialtoDataStruct::StatusModeOff},
        {"waiting", VialtoDataStruct::StatusModeWaiting},
        {"recording", VialtoDataStruct::StatusModeRecording},
        {"configured", VialtoDataStruct::StatusConfigured},
        {"clock-set", VialtoDataStruct::StatusClockSet},
        {"memory-ok", VialtoDataStruct::StatusMemoryOk},
        {"sensor-ok", VialtoDataStruct::StatusSensorOk},
    };
    return words;
}

const FlagWords &ExtStatusWords()
{
    static const FlagWords words{
        {"service", VialtoDataStruct::ExtStatusService},
        {"battery-exhausted", VialtoDataStruct::ExtStatusBatteryExhausted},
        {"crc-ok", VialtoDataStruct::ExtStatusCrc32Ok},
    };
    return words;
}

const FlagWords &OptionWords()
{
    static const FlagWords words{
        {"violations", VialtoDataStruct::OptionViolationsRecorded},
        {"extended-range", VialtoDataStruct::OptionExtendedRange},
    };
    return words;
}

// Serves a single Parse call: the collected sections and the three "given" marks are not reset, so
// a second text needs a new object. ReadLines fills the sections, Finish hands their entries to
// the Apply functions, and these write straight into the caller's scenario.
class Parser
{
public:
    explicit Parser(Scenario &scenario) : scenario(scenario) {}

    bool Parse(const QString &text, QString &error);

private:
    // Always returns false, so a caller can store the message and give up in one statement.
    // Callers pass that false upwards without trying further entries, which keeps the first
    // message from being overwritten.
    bool Fail(int line, const QString &message)
    {
        error = QStringLiteral("line %1: %2").arg(line).arg(message);
        return false;
    }
    bool Fail(const Entry &entry, const QString &message) { return Fail(entry.line, message); }

    bool ReadLines(const QString &text);
    bool ApplyLogger(const Entry &entry);
    bool ApplyFactory(const Entry &entry);
    bool ApplySettings(const Entry &entry);
    bool ApplyRange(const Entry &entry, int index);
    bool ApplyPatient(const Entry &entry);
    bool ApplyPatientTrait(const Entry &entry, PatientTraits &traits);
    bool ApplySession(const Entry &entry, SessionScript &session);
    bool ApplyFaults(const Entry &entry);
    bool Finish();

    bool Number(const Entry &entry, qint64 minimum, qint64 maximum, qint64 &out);
    // The range is checked on 64 bits before the cast, so the limits a caller passes must fit T or
    // the value would be cut. On failure the target keeps its old value.
    template <typename T> bool Integer(const Entry &entry, qint64 minimum, qint64 maximum, T &out)
    {
        qint64 value = 0;
        if (!Number(entry, minimum, maximum, value))
            return false;
        out = static_cast<T>(value);
        return true;
    }
    bool Real(const Entry &entry, const QString &text, float &out);
    bool Time(const Entry &entry, const QString &text, DeviceTime &out);
    bool Text(const Entry &entry, char *field, int fieldSize);
    bool Flags(const Entry &entry, const FlagWords &words, quint8 &out);
    bool Values(const Entry &entry, SessionScript &session);
    bool AreaNumbers(const Entry &entry, QSet<quint32> &archive, QSet<quint32> &statistics);

    // Belongs to the caller and is filled in place, so it must outlive the parser.
    Scenario &scenario;
    QString error;
    // The sections in file order; [session] may repeat.
    struct Section
    {
        QString name;
        // Line of the header, for complaints about the section as a whole rather than one entry.
        int line;
        QVector<Entry> entries;
    };
    // Filled by ReadLines, then walked twice by Finish: once for [logger], once for the rest.
    QVector<Section> sections;
    // Set by a "status" line; Finish then leaves the status byte exactly as written.
    bool statusGiven = false;
    bool factorySerialGiven = false;
    // Set when [settings] or [patient] is present, even without keys; it adds the configured bit
    // to a derived status.
    bool configuredBySection = false;
};

bool Parser::Parse(const QString &text, QString &errorOut)
{
    // Starts from the defaults, so nothing of an earlier scenario shows through. After a failure
    // the object holds whatever had been applied up to that point.
    scenario = Scenario{};
    // Finish runs only on text that splits without error, so a malformed line is reported before a
    // wrong value, even one further up.
    const bool ok = ReadLines(text) && Finish();
    // Copied on success as well, where it is empty and clears an old message of the caller.
    errorOut = error;
    return ok;
}

// Checks only the shape of the lines and the section names. Keys and values are stored unchecked,
// since their meaning can depend on a model that may be set further down.
bool Parser::ReadLines(const QString &text)
{
    // A name added here also needs an applier or a branch of its own in Finish. Without one the
    // lookup there yields an empty function, and calling that throws.
    static const QStringList known{"logger", "factory", "settings", "patient", "session", "faults"};
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        // Trimming also removes the carriage return of a Windows line end.
        const QString line = lines[i].trimmed();
        const int number = i + 1;
        // A # starts a comment only at the beginning of a line; after a value it is part of the
        // value.
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            const QString name = line.mid(1, line.size() - 2).trimmed().toLower();
            if (!known.contains(name))
                return Fail(number, QStringLiteral("unknown section [%1]").arg(name));
            // A repeated name opens a new section instead of joining the earlier one. For
            // [session] that means another recording; for the others the entries are just applied
            // in file order.
            sections.append({name, number, {}});
            continue;
        }
        const int equals = line.indexOf(QLatin1Char('='));
        // -1 means there is no equals sign and 0 means an empty key. The split is at the first
        // sign, so "company = A=B" gives the value "A=B".
        if (equals <= 0)
            return Fail(number, QStringLiteral("expected \"key = value\" or \"[section]\""));
        if (sections.isEmpty())
            return Fail(number, QStringLiteral("a key before the first [section]"));
        sections.last().entries.append(
            {number, line.left(equals).trimmed().toLower(), line.mid(equals + 1).trimmed()});
    }
    return true;
}

// Applies the entries in two passes, [logger] first, and then fills in what the text left open.
// The defaults at the end need both passes finished, since they depend on the serial, on the
// sections present and on the last session.
bool Parser::Finish()
{
    using Apply = std::function<bool(const Entry &)>;
    const QHash<QString, Apply> appliers{
        {"logger", [this](const Entry &e) { return ApplyLogger(e); }},
        {"factory", [this](const Entry &e) { return ApplyFactory(e); }},
        {"settings", [this](const Entry &e) { return ApplySettings(e); }},
        {"patient", [this](const Entry &e) { return ApplyPatient(e); }},
        {"faults", [this](const Entry &e) { return ApplyFaults(e); }},
    };
    // The logger section decides the model, which the others depend on.
    for (const Section &section : qAsConst(sections))
        if (section.name == QLatin1String("logger"))
            for (const Entry &entry : section.entries)
                if (!ApplyLogger(entry))
                    return false;
    StateStruct &state = scenario.state;
    // Read after the first pass, when the model is settled. Zero means a model without an archive,
    // for which any [session] is an error.
    const int recordSize = ArchiveRecordSize(state.model);
    for (const Section &section : qAsConst(sections)) {
        if (section.name == QLatin1String("logger"))
            continue;
        if (section.name == QLatin1String("session")) {
            if (recordSize == 0)
                return Fail(section.line, QStringLiteral("model %1 keeps no archive").arg(state.model));
            // Looks at the sessions appended so far, so an open session is refused only when
            // another follows, and the error names the later header.
            if (scenario.Recording())
                return Fail(section.line, QStringLiteral("only the last session can still be recording"));
            // Fresh for each section, so start, interval and samples do not carry over from the
            // session before.
            SessionScript session;
            for (const Entry &entry : section.entries)
                if (!ApplySession(entry, session))
                    return false;
            for (const Sample &sample : qAsConst(session.samples)) {
                // Samples do not keep the line they came from, so the error points at the section
                // header.
                if (recordSize == 3 && sample.lowBattery)
                    return Fail(section.line, QStringLiteral("three-byte records have no low-battery bit"));
                // One marked sample is enough to switch the option on, even if an "options" line
                // left it out. The other option bits stay as they were.
                if (sample.violation)
                    state.options |= VialtoDataStruct::OptionViolationsRecorded;
            }
            scenario.sessions.append(session);
            continue;
        }
        if (section.name == QLatin1String("settings") || section.name == QLatin1String("patient"))
            configuredBySection = true;
        for (const Entry &entry : section.entries)
            if (!appliers[section.name](entry))
                return false;
    }

    // Waits until all sections are applied, because [factory] may stand anywhere. Without a serial
    // of its own the factory data repeats the one from [logger].
    if (!factorySerialGiven)
        scenario.factory.serial = static_cast<qint32>(state.serial);
    // A status given in the text is not touched, even if it disagrees with the sessions. Otherwise
    // it follows from the content: with [settings] and a last session still open, the memory,
    // sensor, clock, configured and recording bits are all set.
    if (!statusGiven) {
        state.status = VialtoDataStruct::StatusMemoryOk | VialtoDataStruct::StatusSensorOk |
                       VialtoDataStruct::StatusClockSet;
        if (configuredBySection)
            state.status |= VialtoDataStruct::StatusConfigured;
        if (scenario.Recording())
            state.status |= VialtoDataStruct::StatusModeRecording;
    }
    return true;
}

// Runs before any other section is applied, so nothing here may rely on settings or sessions. If a
// key is repeated, the later line replaces the earlier value.
bool Parser::ApplyLogger(const Entry &entry)
{
    StateStruct &state = scenario.state;
    const QString &key = entry.key;
    const QString &value = entry.value;
    if (key == QLatin1String("model"))
        return Integer(entry, 0, ModelCodeMax, state.model);
    if (key == QLatin1String("firmware")) {
        static const QRegularExpression version(QStringLiteral("^(\\d{1,5})\\.(\\d{1,5})$"));
        const auto match = version.match(value);
        // The pattern lets five digits through, up to 99999, so the 16-bit limit of each half
        // needs its own check.
        if (!match.hasMatch() || match.captured(1).toUInt() > 0xFFFF || match.captured(2).toUInt() > 0xFFFF)
            return Fail(entry, QStringLiteral("firmware is MAJOR.MINOR"));
        // Major goes into the upper 16 bits and minor into the lower: 2.10 becomes 0x0002000A,
        // which is minor ten and not one.
        state.version = match.captured(1).toUInt() << 16 | match.captured(2).toUInt();
        return true;
    }
    if (key == QLatin1String("serial"))
        return Integer(entry, 0, 999999, state.serial);
    if (key == QLatin1String("tag")) {
        static const QHash<QString, TagChip> chips{{"plus-1k", TagChip::Plus1k},
                                                   {"plus-2k", TagChip::Plus2k},
                                                   {"i2c-1k", TagChip::I2c1k},
                                                   {"i2c-2k", TagChip::I2c2k},
                                                   {"foreign", TagChip::Foreign}};
        if (!chips.contains(value))
            return Fail(entry, QStringLiteral("tag is plus-1k, plus-2k, i2c-1k, i2c-2k or foreign"));
        scenario.chip = chips[value];
        return true;
    }
    if (key == QLatin1String("uid")) {
        static const QRegularExpression separators(QStringLiteral("[\\s:]"));
        static const QRegularExpression hexDigits(QStringLiteral("^[0-9A-Fa-f]{14}$"));
        const QString digits = QString(value).remove(separators);
        // Must come before fromHex, which skips characters that are not hex digits instead of
        // failing. Spaces and colons are already gone, so "04 11 22 33 44 55 66" and
        // "04:11:22:33:44:55:66" give the same bytes.
        if (!hexDigits.match(digits).hasMatch())
            return Fail(entry, QStringLiteral("uid is 7 bytes in hexadecimal"));
        scenario.uid = QByteArray::fromHex(digits.toLatin1());
        return true;
    }
    if (key == QLatin1String("uid-byte7"))
        return Integer(entry, 0, 0xFF, scenario.uidByte7);
    if (key == QLatin1String("auth0"))
        return Integer(entry, 0, 0xFF, scenario.auth0);
    if (key == QLatin1String("access"))
        return Integer(entry, 0, 0xFF, scenario.access);
    if (key == QLatin1String("pt-i2c"))
        return Integer(entry, 0, 0xFF, scenario.ptI2c);
    if (key == QLatin1String("status")) {
        statusGiven = true;
        return Flags(entry, StatusWords(), state.status);
    }
    if (key == QLatin1String("ext-status"))
        return Flags(entry, ExtStatusWords(), state.extStatus);
    if (key == QLatin1String("options"))
        return Flags(entry, OptionWords(), state.options);
    if (key == QLatin1String("temperature"))
        return Real(entry, value, state.temperature);
    if (key == QLatin1String("clock"))
        return Time(entry, value, state.time);
    if (key == QLatin1String("battery-end"))
        return Time(entry, value, state.batteryEnd);
    if (key == QLatin1String("crc32"))
        return Integer(entry, 0, 0xFFFFFFFFll, state.crc32);
    if (key == QLatin1String("usb-volume")) {
        if (value != QLatin1String("archive") && value != QLatin1String("settings"))
            return Fail(entry, QStringLiteral("usb-volume is archive or settings"));
        scenario.usbVolume =
            value == QLatin1String("archive") ? UsbVolumeKind::Archive : UsbVolumeKind::SettingsOnly;
        return true;
    }
    return Fail(entry, QStringLiteral("unknown key \"%1\" in [logger]").arg(key));
}

bool Parser::ApplyFactory(const Entry &entry)
{
    TManufactureSettings &factory = scenario.factory;
    if (entry.key == QLatin1String("serial")) {
        factorySerialGiven = true;
        return Integer(entry, 0, 999999, factory.serial);
    }
    // Points at the TRUE value of the chosen point, or is null for an unknown key. The MEASURED
    // value is written to the float right behind it, so the two fields of a point must stay
    // neighbours in TManufactureSettings.
    float *point = entry.key == QLatin1String("point0")   ? &factory.p0True
                   : entry.key == QLatin1String("point1") ? &factory.p1True
                                                          : nullptr;
    if (!point)
        return Fail(entry, QStringLiteral("unknown key \"%1\" in [factory]").arg(entry.key));
    const QStringList parts = entry.value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() != 2)
        return Fail(entry, QStringLiteral("%1 is \"TRUE MEASURED\"").arg(entry.key));
    return Real(entry, parts[0], point[0]) && Real(entry, parts[1], point[1]);
}

// Texts, period, delay and start are taken for every model, while store mode, ranges and alarm
// limits depend on the model set in the first pass of Finish.
bool Parser::ApplySettings(const Entry &entry)
{
    TSettings &settings = scenario.settings;
    const QString &key = entry.key;
    const QString &value = entry.value;
    const quint32 model = scenario.state.model;
    const bool alarm = IsModelIn(model, AlarmModelsMask);
    if (key == QLatin1String("company"))
        return Text(entry, settings.company, sizeof settings.company);
    if (key == QLatin1String("product"))
        return Text(entry, settings.product, sizeof settings.product);
    if (key == QLatin1String("person"))
        return Text(entry, settings.person, sizeof settings.person);
    if (key == QLatin1String("period"))
        return Integer(entry, 1, 255, settings.period);
    if (key == QLatin1String("delay"))
        return Integer(entry, 0, 0x7FFFFFFF, settings.delay);
    if (key == QLatin1String("lines-per-page"))
        return Integer(entry, 0, 0x7FFFFFFF, settings.linesPerPage);
    if (key == QLatin1String("start")) {
        if (value == QLatin1String("button")) {
            // Only the mark is set here; date fields from an earlier "start" line stay. A later
            // line with a date clears the mark again.
            settings.startByButton = 1;
            return true;
        }
        DeviceTime start = 0;
        if (!Time(entry, value, start))
            return false;
        // Calendar days and months count from 0, the settings count them from 1 and the year from
        // 2000. 2024-03-05 08:30 has Month 2 and Day 4 and is stored as day 5, month 3, year 24.
        // Seconds are dropped.
        const DeviceCalendar calendar = DeviceTimeToCalendar(start);
        settings.startByButton = 0;
        settings.startDay = calendar.Day + 1;
        settings.startMonth = calendar.Month + 1;
        settings.startYear = calendar.Year - 2000;
        settings.startHour = calendar.Hours;
        settings.startMinute = calendar.Minutes;
        return true;
    }
    if (key == QLatin1String("time-zone")) {
        static const QRegularExpression zone(QStringLiteral("^([+-])(\\d{1,2}):(\\d{2})$"));
        const auto match = zone.match(value);
        if (!match.hasMatch() || match.captured(3).toInt() > 59)
            return Fail(entry, QStringLiteral("time-zone is +HH:MM or -HH:MM"));
        const int hours = match.captured(2).toInt();
        settings.utcHours = match.captured(1) == QLatin1String("-") ? -hours : hours;
        settings.utcMinutes = match.captured(3).toUInt();
        return true;
    }
    if (key == QLatin1String("store-mode")) {
        static const QHash<QString, qint32> modes{
            {"all", VialtoDataStruct::SettingsStruct::StoreModeAll},
            {"violations", VialtoDataStruct::SettingsStruct::StoreModeViolations},
            {"none", VialtoDataStruct::SettingsStruct::StoreModeNone}};
        // The field depends on the model, and a null pointer means that this model has no store
        // mode; the key is then refused like a wrong word.
        qint32 *storeMode = settings.StoreMode(model);
        if (!storeMode || !modes.contains(value))
            return Fail(
                entry, QStringLiteral("store-mode is all, violations or none, for alarm and profile models"));
        *storeMode = modes[value];
        return true;
    }
    static const QRegularExpression range(QStringLiteral("^range([1-8])$"));
    const auto rangeMatch = range.match(key);
    if (rangeMatch.hasMatch()) {
        if (!IsModelIn(model, ProfileModelsMask))
            return Fail(entry, QStringLiteral("profile ranges belong to the profile models (3, 13)"));
        // "range1" to "range8" become indexes 0 to 7. The pattern admits no other digit, so
        // ApplyRange does not check the index again.
        return ApplyRange(entry, rangeMatch.captured(1).toInt() - 1);
    }
    // For a model outside the alarm mask these four keys fall through to the unknown-key error,
    // which is why that message names the model.
    if (alarm && key == QLatin1String("alarm-high"))
        return Real(entry, value, settings.alarm.alarmHigh);
    if (alarm && key == QLatin1String("alarm-low"))
        return Real(entry, value, settings.alarm.alarmLow);
    if (alarm && key == QLatin1String("time-up"))
        return Integer(entry, 0, 0x7FFFFFFF, settings.alarm.timeUp);
    if (alarm && key == QLatin1String("time-down"))
        return Integer(entry, 0, 0x7FFFFFFF, settings.alarm.timeDown);
    return Fail(entry, QStringLiteral("unknown key \"%1\" in [settings] of model %2").arg(key).arg(model));
}

bool Parser::ApplyRange(const Entry &entry, int index)
{
    // "above|below once|summary THRESHOLD MINUTES"
    const QStringList parts = entry.value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // The size is tested first here and in the next condition, so a short line never reaches
    // parts[0] or parts[1].
    const bool directionOk =
        parts.size() == 4 && (parts[0] == QLatin1String("above") || parts[0] == QLatin1String("below"));
    const bool countingOk =
        parts.size() == 4 && (parts[1] == QLatin1String("once") || parts[1] == QLatin1String("summary"));
    if (!directionOk || !countingOk)
        return Fail(entry, QStringLiteral("a range is \"above|below once|summary THRESHOLD MINUTES\""));
    ProfileRange &range = scenario.settings.profile.range[index];
    // "below" and "summary" have no bits of their own; they are the absence of the other two.
    // "above once 8.5 30" sets both bits, threshold 8.5 and duration 30, while "below summary 2
    // 60" leaves the flags at 0.
    range.flags = (parts[0] == QLatin1String("above") ? ProfileRangeAbove : 0) |
                  (parts[1] == QLatin1String("once") ? ProfileRangeOnce : 0);
    bool durationOk = false;
    range.duration = parts[3].toInt(&durationOk);
    if (!durationOk || range.duration < 0)
        return Fail(entry, QStringLiteral("the range's minutes are a whole number"));
    return Real(entry, parts[2], range.threshold);
}

// The model check comes first, so even a misspelled key in this section is reported as a wrong
// model when the logger is not a thermometer.
bool Parser::ApplyPatient(const Entry &entry)
{
    if (scenario.state.model != ModelThermometer)
        return Fail(entry, QStringLiteral("[patient] belongs to the thermometer (model 4)"));
    PatientStruct &patient = scenario.settings.patient;
    const QString &key = entry.key;
    const QString &value = entry.value;
    if (key == QLatin1String("name"))
        return Text(entry, patient.patientName, sizeof patient.patientName);
    if (key == QLatin1String("intolerance"))
        return Text(entry, patient.intolerance, sizeof patient.intolerance);
    if (key == QLatin1String("diagnosis"))
        return Text(entry, patient.diagnosis, sizeof patient.diagnosis);
    if (key == QLatin1String("admission"))
        return Time(entry, value, patient.admission);
    // The traits are stored packed, so they are unpacked, changed in one place and packed again.
    // Starting from the stored ones keeps what earlier lines set: "age" after "sex" does not lose
    // the sex.
    PatientTraits traits = UnpackPatientTraits(patient);
    if (!ApplyPatientTrait(entry, traits))
        return false;
    PackPatientTraits(traits, patient);
    return true;
}

bool Parser::ApplyPatientTrait(const Entry &entry, PatientTraits &traits)
{
    const QString &key = entry.key;
    const QString &value = entry.value;
    if (key == QLatin1String("sex")) {
        if (value != QLatin1String("male") && value != QLatin1String("female"))
            return Fail(entry, QStringLiteral("sex is male or female"));
        traits.female = value == QLatin1String("female");
        return true;
    }
    if (key == QLatin1String("age"))
        return Integer(entry, 0, PatientMaxAge, traits.age);
    if (key == QLatin1String("blood")) {
        // The position in this list is the stored blood group, so the order must not change.
        // "B(III) Rh-" gives group 2 with the negative mark set.
        static const QStringList groups{"0(I)", "A(II)", "B(III)", "AB(IV)"};
        const QStringList parts = value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (parts.size() != 2 || !groups.contains(parts[0]) ||
            (parts[1] != QLatin1String("Rh+") && parts[1] != QLatin1String("Rh-")))
            return Fail(entry, QStringLiteral("blood is \"0(I)|A(II)|B(III)|AB(IV) Rh+|Rh-\""));
        traits.bloodGroup = groups.indexOf(parts[0]);
        traits.rhesusNegative = parts[1] == QLatin1String("Rh-");
        return true;
    }
    return Fail(entry, QStringLiteral("unknown key \"%1\" in [patient]").arg(key));
}

// The keys may come in any order. "values" appends while the others overwrite, so a long recording
// can be spread over several "values" lines.
bool Parser::ApplySession(const Entry &entry, SessionScript &session)
{
    if (entry.key == QLatin1String("start"))
        return Time(entry, entry.value, session.start);
    if (entry.key == QLatin1String("interval"))
        return Integer(entry, 1, 255, session.intervalMinutes);
    if (entry.key == QLatin1String("closed")) {
        if (entry.value != QLatin1String("yes") && entry.value != QLatin1String("no"))
            return Fail(entry, QStringLiteral("closed is yes or no"));
        session.closed = entry.value == QLatin1String("yes");
        return true;
    }
    if (entry.key == QLatin1String("values"))
        return Values(entry, session);
    return Fail(entry, QStringLiteral("unknown key \"%1\" in [session]").arg(entry.key));
}

// Expands each token into one or more samples at the end of the session. "4.5v12*3" adds three
// samples of raw 545 with violation bits 0x03; "2..8*4" adds 2, 4, 6 and 8 degrees, raw 520, 540,
// 560 and 580. Flags on a ramp apply to each of its samples.
bool Parser::Values(const Entry &entry, SessionScript &session)
{
    // VALUE[FLAGS][*COUNT] or FROM..TO[FLAGS]*COUNT (COUNT values from FROM to TO).
    static const QRegularExpression token(QStringLiteral(
        "^(-?\\d+(?:\\.\\d+)?)(?:\\.\\.(-?\\d+(?:\\.\\d+)?))?((?:v[1-8]*|e|b)*)(?:\\*(\\d+))?$"));
    const QStringList tokens =
        entry.value.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    for (const QString &text : tokens) {
        const auto match = token.match(text);
        if (!match.hasMatch())
            return Fail(entry, QStringLiteral("\"%1\" is not a value").arg(text));
        const double from = match.captured(1).toDouble();
        const bool ramp = match.capturedLength(2) > 0;
        const double to = ramp ? match.captured(2).toDouble() : from;
        const int count = match.capturedLength(4) > 0 ? match.captured(4).toInt() : 1;
        // A ramp without *COUNT arrives here with 1 and is refused, since the step below divides
        // by count - 1. A COUNT too large for int converts to 0 and is refused too.
        if (count < 1 || (ramp && count < 2))
            return Fail(entry, QStringLiteral("\"%1\": a ramp needs *COUNT of 2 or more").arg(text));
        Sample sample;
        const QString flags = match.captured(3);
        sample.sensorError = flags.contains(QLatin1Char('e'));
        sample.lowBattery = flags.contains(QLatin1Char('b'));
        static const QRegularExpression violation(QStringLiteral("v([1-8]*)"));
        // Range n sets bit n - 1, and a bare "v" counts as range 1. Several marks add up: "v1v3"
        // and "v13" both give 0x05.
        for (auto it = violation.globalMatch(flags); it.hasNext();) {
            const QString ranges = it.next().captured(1);
            if (ranges.isEmpty())
                sample.violation |= 0x01;
            for (const QChar range : ranges)
                sample.violation |= quint8(1 << (range.digitValue() - 1));
        }
        for (int i = 0; i < count; ++i) {
            // Computed from the ends each time instead of adding a step, so rounding errors do not
            // build up and the last sample lands on TO.
            const double celsius = ramp ? from + (to - from) * i / (count - 1) : from;
            // Rounds to the nearest tenth; a plain cast would cut a product that falls just below
            // a whole number in binary and lose a tenth.
            const long raw = qRound((celsius + 50.0) * 10.0);
            // Holds for samples with the sensor-error flag too: they still need a temperature
            // within the range.
            if (raw < 0 || raw > RawMax)
                return Fail(entry, QStringLiteral("\"%1\": values lie within -50.0..154.7").arg(text));
            sample.raw = static_cast<quint16>(raw);
            session.samples.append(sample);
        }
    }
    return true;
}

// Only converts and stores the values; whether faults make sense together, such as a pause without
// a leave, is not checked.
bool Parser::ApplyFaults(const Entry &entry)
{
    Faults &faults = scenario.faults;
    const QString &key = entry.key;
    if (key == QLatin1String("busy-after"))
        return Integer(entry, 0, 0x7FFFFFFF, faults.busyAfter);
    if (key == QLatin1String("silent-after"))
        return Integer(entry, 0, 0x7FFFFFFF, faults.silentAfter);
    if (key == QLatin1String("bad-crc-after"))
        return Integer(entry, 0, 0x7FFFFFFF, faults.badCrcAfter);
    if (key == QLatin1String("garbage-after"))
        return Integer(entry, 0, 0x7FFFFFFF, faults.garbageAfter);
    if (key == QLatin1String("leave-after"))
        return Integer(entry, 0, 0x7FFFFFFF, faults.leaveAfter);
    // At most ten minutes, in milliseconds.
    if (key == QLatin1String("leave-pause"))
        return Integer(entry, 0, 600000, faults.leavePauseMs);
    if (key == QLatin1String("forget-settings")) {
        if (entry.value != QLatin1String("yes") && entry.value != QLatin1String("no"))
            return Fail(entry, QStringLiteral("forget-settings is yes or no"));
        faults.forgetSettings = entry.value == QLatin1String("yes");
        return true;
    }
    if (key == QLatin1String("late-answer")) {
        // "MILLISECONDS [after N]"
        static const QRegularExpression late(QStringLiteral("^(\\d+)(?:\\s+after\\s+(\\d+))?$"));
        const auto match = late.match(entry.value);
        if (!match.hasMatch())
            return Fail(entry, QStringLiteral("late-answer is \"MILLISECONDS [after N]\""));
        faults.lateAnswerMs = match.captured(1).toInt();
        // Without the "after" part the capture is empty and converts to 0. "500" gives 500 ms and
        // 0, "500 after 3" gives 500 ms and 3.
        faults.lateAfter = match.captured(2).toInt();
        return true;
    }
    if (key == QLatin1String("exception"))
        return AreaNumbers(entry, faults.archiveExceptionQuarters, faults.statisticsExceptionQuarters);
    if (key == QLatin1String("busy"))
        return AreaNumbers(entry, faults.archiveBusyQuarters, faults.statisticsBusyQuarters);
    if (key == QLatin1String("broken-crc"))
        return AreaNumbers(entry, faults.archiveBrokenBlocks, faults.statisticsBrokenBlocks);
    return Fail(entry, QStringLiteral("unknown key \"%1\" in [faults]").arg(key));
}

// A line names one area, but numbers add up over lines, so a second line with the same key can
// cover the other area. Repeated numbers collapse in the set.
bool Parser::AreaNumbers(const Entry &entry, QSet<quint32> &archive, QSet<quint32> &statistics)
{
    // "archive|statistics N [N ...]"
    const QStringList parts = entry.value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() < 2 || (parts[0] != QLatin1String("archive") && parts[0] != QLatin1String("statistics")))
        return Fail(entry, QStringLiteral("%1 is \"archive|statistics N [N ...]\"").arg(entry.key));
    QSet<quint32> &numbers = parts[0] == QLatin1String("archive") ? archive : statistics;
    for (int i = 1; i < parts.size(); ++i) {
        bool ok = false;
        // Base 0 takes C notation, so 0x10 and 16 name the same entry.
        const uint number = parts[i].toUInt(&ok, 0);
        if (!ok || number > 0xFFFF)
            return Fail(entry, QStringLiteral("\"%1\" is not a number of 0..65535").arg(parts[i]));
        numbers.insert(number);
    }
    return true;
}

// Base 0 follows the prefix as in C: "0x20" is 32, and a leading zero means octal, so "010" is 8.
// An empty value fails the conversion and gets the same message as one out of range.
bool Parser::Number(const Entry &entry, qint64 minimum, qint64 maximum, qint64 &out)
{
    bool ok = false;
    const qint64 value = entry.value.toLongLong(&ok, 0);
    if (!ok || value < minimum || value > maximum)
        return Fail(
            entry, QStringLiteral("%1 is a whole number of %2..%3").arg(entry.key).arg(minimum).arg(maximum));
    out = value;
    return true;
}

// The text is passed apart from the entry because a value can hold several parts, as in [factory]
// and the profile ranges; the entry supplies only the line number. Unlike Number, this overwrites
// the target even on failure.
bool Parser::Real(const Entry &entry, const QString &text, float &out)
{
    bool ok = false;
    out = text.toFloat(&ok);
    return ok || Fail(entry, QStringLiteral("\"%1\" is not a number").arg(text));
}

// The pattern checks only the digits and their places; whether the date exists is left to
// CalendarToDeviceTime, and both refusals share one message.
bool Parser::Time(const Entry &entry, const QString &text, DeviceTime &out)
{
    static const QRegularExpression format(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})[ T](\\d{2}):(\\d{2})(?::(\\d{2}))?$"));
    const auto match = format.match(text);
    DeviceCalendar calendar{};
    if (match.hasMatch()) {
        calendar.Year = quint16(match.captured(1).toUInt());
        // Month and day count from 0 in the calendar: 2024-03-05 becomes Month 2, Day 4.
        calendar.Month = quint8(match.captured(2).toUInt() - 1);
        calendar.Day = quint8(match.captured(3).toUInt() - 1);
        calendar.Hours = quint8(match.captured(4).toUInt());
        calendar.Minutes = quint8(match.captured(5).toUInt());
        // Absent seconds leave an empty capture, which converts to 0.
        calendar.Seconds = quint8(match.captured(6).toUInt());
    }
    if (!match.hasMatch() || !CalendarToDeviceTime(calendar, out))
        return Fail(entry,
                    QStringLiteral("\"%1\" is not a time YYYY-MM-DD HH:MM[:SS] of 1970..2099").arg(text));
    return true;
}

bool Parser::Text(const Entry &entry, char *field, int fieldSize)
{
    // Measures the converted text, not the QString, and holds one byte of the field back: a
    // 20-byte field takes 19. Longer text is an error here rather than being shortened silently.
    if (ToDeviceText(entry.value).size() > fieldSize - 1)
        return Fail(entry,
                    QStringLiteral("%1 holds at most %2 characters").arg(entry.key).arg(fieldSize - 1));
    ToDeviceText(entry.value, field, fieldSize);
    return true;
}

// Takes a whole byte as a number or a list of words. The number is tried first, so a scenario can
// set bits that have no word.
bool Parser::Flags(const Entry &entry, const FlagWords &words, quint8 &out)
{
    bool numeric = false;
    const uint number = entry.value.toUInt(&numeric, 0);
    if (numeric) {
        if (number > 0xFF)
            return Fail(entry, QStringLiteral("%1 is one byte").arg(entry.key));
        out = quint8(number);
        return true;
    }
    // Words replace the old byte instead of adding to it, and an empty value leaves it at 0.
    out = 0;
    for (const QString &word : entry.value.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (!words.contains(word))
            return Fail(entry, QStringLiteral("\"%1\" is not one of: %2")
                                   .arg(word, QStringList(words.keys()).join(QLatin1String(", "))));
        out |= words[word];
    }
    return true;
}

} // namespace

// A new Parser for each call, so no sections or marks are left over from an earlier text.
bool ParseScenario(const QString &text, Scenario &scenario, QString &error)
{
    return Parser(scenario).Parse(text, error);
}

// A file that cannot be opened leaves the scenario untouched, while one that fails to parse has
// already reset it. Only the open error names the path; parse errors give just the line.
bool LoadScenario(const QString &path, Scenario &scenario, QString &error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    return ParseScenario(QString::fromUtf8(file.readAll()), scenario, error);
}

} // namespace LoggerSim
