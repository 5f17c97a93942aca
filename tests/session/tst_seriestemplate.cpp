// A series' template is checked whole before any logger is touched: every
// problem is named (a value out of range, one that is no number, an unknown
// or a missing attribute, a template of no configurable model), and each
// logger that comes is checked against it (another kind, a threshold outside
// its sensor's range).

#include "model/DeviceText.h"
#include "model/ModelCodes.h"
#include "session/SeriesTemplate.h"
#include "session/SettingsFile.h"

#include <QtTest>

#include <cstring>

using namespace VialtoDataStruct;

namespace {
using Values = QMap<QString, QString>;

// The valid base that the tests bend. Rows change, add or drop one attribute of it, so a new
// attribute required by the alarm models has to be added here too, or rows that expect a single
// problem would get two.
const Values alarmValues{{"STOREMODE", "0"},     {"TUP", "8"},
                         {"TIMEUP", "30"},       {"TDOWN", "2"},
                         {"TIMEDOWN", "30"},     {"COMPANY", "ООО «Северфарм»"},
                         {"PRODUCT", "Вакцины"}, {"PERSON", "Смирнова А. П."},
                         {"PERIOD", "10"},       {"DELAY", "0"},
                         {"BUTTON", "1"},        {"DATE", "1"},
                         {"MONTH", "1"},         {"YEAR", "25"},
                         {"HOURS", "0"},         {"MINUTES", "0"},
                         {"LINESPERPAGE", "60"}, {"UTCH", "3"},
                         {"UTCM", "0"}};

// Writes the element name as given, unchecked, so a row can also name a model that does not exist.
QByteArray Template(const QString &element, const Values &values)
{
    SettingsFile::Entries entries;
    // QMap walks its keys in sorted order, so the attributes go out as BUTTON, COMPANY, DATE,
    // DELAY and so on, not as listed in alarmValues. The good template therefore also shows that
    // Check does not depend on the order.
    for (auto it = values.begin(); it != values.end(); ++it)
        entries << SettingsFile::Entry{it.key(), it.value()};
    return SettingsFile::TemplateBytes(element, entries);
}

Values With(Values values, const QString &key, const QString &value)
{
    // The map comes by value, so alarmValues stays untouched. The index operator inserts a key
    // that is absent, so the same helper replaces PERIOD and adds an unknown PERIODE.
    values[key] = value;
    return values;
}

Values Without(Values values, const QString &key)
{
    values.remove(key);
    return values;
}

StateStruct Logger(quint32 model, quint8 options = 0)
{
    // The braces zero the fields that are not set below, so a logger here differs from another by
    // its model code and option bits alone.
    StateStruct state{};
    state.model = model;
    state.options = options;
    return state;
}
} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills the table for the
// slot of the same name without the ending, which then runs once per row, so the two names must
// change together.
class TestSeriesTemplate : public QObject
{
    Q_OBJECT
private slots:
    void goodTemplateGivesTheValuesToWrite();
    void editorValuesAreCheckedAlike();
    void problemsAreNamed_data();
    void problemsAreNamed();
    void everyProblemIsNamedAtOnce();
    void loggerMustFit_data();
    void loggerMustFit();
};

void TestSeriesTemplate::goodTemplateGivesTheValuesToWrite()
{
    const QByteArray bytes = Template(ModelName(ModelNfcAlarm), alarmValues);
    const SeriesTemplate::Checked checked = SeriesTemplate::Check(bytes);
    QVERIFY2(checked.Usable(), qPrintable(checked.problems.join('\n')));
    QCOMPARE(checked.model, quint32(ModelNfcAlarm));
    // A SHA-256 digest has 32 bytes, and written in hexadecimal that makes 64 characters.
    QCOMPARE(checked.sha256.size(), 64);
    QCOMPARE(FromDeviceText(checked.settings.company), QString("ООО «Северфарм»"));
    QCOMPARE(checked.settings.period, 10u);
    QCOMPARE(checked.settings.alarm.alarmHigh, 8.0f);
    QCOMPARE(checked.settings.startYear, 25u);
    // Written back as a template, the same values in the same order.
    SettingsRecord zoned = checked.settings;
    // alarmValues holds UTCH 3, so the zone is set by hand before the record is turned back into
    // entries. The comparison below then does not rest on what Check did with the zone.
    zoned.utcHours = 3;
    const SettingsFile::Entries entries = SettingsFile::SettingsEntries(zoned, ModelNfcAlarm);
    // Looks up what was written by its key. A key that alarmValues lacks yields an empty string
    // there, so an entry with a value and a foreign key fails.
    for (const SettingsFile::Entry &entry : entries)
        QCOMPARE(entry.second, alarmValues.value(entry.first));
}

void TestSeriesTemplate::editorValuesAreCheckedAlike()
{
    SeriesTemplate::Checked fromFile = SeriesTemplate::Check(Template(ModelName(ModelNfcAlarm), alarmValues));
    const SeriesTemplate::Checked fromEditor = SeriesTemplate::FromEditor(fromFile.settings, ModelNfcAlarm);
    QVERIFY(fromEditor.Usable());
    QCOMPARE(fromEditor.model, quint32(ModelNfcAlarm));
    // Compares whole records byte by byte, padding and the unused ends of the text fields
    // included. FromEditor must therefore hand the record on unchanged; values that merely read
    // the same are not enough.
    QVERIFY(std::memcmp(&fromEditor.settings, &fromFile.settings, sizeof(SettingsRecord)) == 0);
    // An editor whose organisation is empty cannot start a series.
    SettingsRecord empty = fromFile.settings;
    // Works on the copy, so the record read from the template keeps its company.
    ToDeviceText(QString(), empty.company);
    QVERIFY(!SeriesTemplate::FromEditor(empty, ModelNfcAlarm).Usable());
}

// A row must hold exactly one fault, because the test demands a list of one problem. A value that
// breaks two rules at once does not belong here.
void TestSeriesTemplate::problemsAreNamed_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("named"); // a word the one problem must hold

    const QString alarm = ModelName(ModelNfcAlarm);
    QTest::newRow("not XML") << QByteArray("<Tevrok-Vialto-NFC-A PERIOD=") << "XML";
    QTest::newRow("empty file") << QByteArray() << "XML";
    QTest::newRow("unknown model") << Template("Tevrok-Vialto-NFC-X", alarmValues) << "Tevrok-Vialto-NFC-X";
    // A name the program knows, yet a model with no settings to write. The missing attributes must
    // not be listed as well: the one problem names the model.
    QTest::newRow("thermometer") << Template(ModelName(ModelThermometer), {}) << ModelName(ModelThermometer);
    QTest::newRow("period 0") << Template(alarm, With(alarmValues, "PERIOD", "0")) << "PERIOD";
    QTest::newRow("period 61") << Template(alarm, With(alarmValues, "PERIOD", "61")) << "PERIOD";
    QTest::newRow("period not whole") << Template(alarm, With(alarmValues, "PERIOD", "10.5")) << "PERIOD";
    QTest::newRow("delay no number") << Template(alarm, With(alarmValues, "DELAY", "soon")) << "DELAY";
    // No logger is known at this point, so the limit is the widest one. A threshold that suits
    // some sensors and not others, such as -30, passes Check and is judged by Misfit.
    QTest::newRow("threshold above any sensor") << Template(alarm, With(alarmValues, "TUP", "121")) << "TUP";
    // Qt's number conversion accepts "nan", and comparisons of NaN with a limit are false, so a
    // plain test for too low or too high would let it through.
    QTest::newRow("threshold nan") << Template(alarm, With(alarmValues, "TDOWN", "nan")) << "TDOWN";
    QTest::newRow("duration 121") << Template(alarm, With(alarmValues, "TIMEUP", "121")) << "TIMEUP";
    QTest::newRow("store mode 3") << Template(alarm, With(alarmValues, "STOREMODE", "3")) << "STOREMODE";
    QTest::newRow("button 2") << Template(alarm, With(alarmValues, "BUTTON", "2")) << "BUTTON";
    QTest::newRow("lines 10001") << Template(alarm, With(alarmValues, "LINESPERPAGE", "10001"))
                                 << "LINESPERPAGE";
    QTest::newRow("empty company") << Template(alarm, With(alarmValues, "COMPANY", "")) << "COMPANY";
    // Too long a text is a problem here and is not cut to fit, unlike in
    // SettingsRules::ReadTemplate, which shortens it.
    QTest::newRow("company of 64") << Template(alarm, With(alarmValues, "COMPANY", QString(64, 'x')))
                                   << "COMPANY";
    QTest::newRow("person with a line break")
        << Template(alarm, With(alarmValues, "PERSON", "Смирнова\nАнна")) << "PERSON";
    QTest::newRow("product the logger cannot store")
        << Template(alarm, With(alarmValues, "PRODUCT", "Vaccine 疫苗")) << "PRODUCT";
    // PERIOD itself stays in the template, so the misspelt name is the single problem and not a
    // missing attribute besides.
    QTest::newRow("unknown attribute") << Template(alarm, With(alarmValues, "PERIODE", "10")) << "PERIODE";
    QTest::newRow("profile attribute on an alarm logger")
        << Template(alarm, With(alarmValues, "T1", "8")) << "T1";
    QTest::newRow("missing attribute")
        << Template(alarm, Without(alarmValues, "LINESPERPAGE")) << "LINESPERPAGE";
    // 30 and 2 are each in range by themselves; the date fails once the parts are put together.
    // YEAR 25 appears in the problem as 2025.
    QTest::newRow("30 February") << Template(alarm, With(With(alarmValues, "MONTH", "2"), "DATE", "30"))
                                 << "30.02.2025";
}

void TestSeriesTemplate::problemsAreNamed()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, named);
    const SeriesTemplate::Checked checked = SeriesTemplate::Check(bytes);
    QVERIFY(!checked.Usable());
    // A failed QCOMPARE leaves the function, so first() below is not reached with an empty list.
    QCOMPARE(checked.problems.size(), 1);
    QVERIFY2(checked.problems.first().contains(named), qPrintable(checked.problems.first()));
}

void TestSeriesTemplate::everyProblemIsNamedAtOnce()
{
    Values values = With(With(alarmValues, "PERIOD", "0"), "TUP", "x");
    // Four faults of different kinds are now in one template: PERIOD out of range, TUP no number,
    // COLOUR unknown and DELAY missing. Checking must go on after the first.
    values = Without(With(values, "COLOUR", "red"), "DELAY");
    const QStringList problems = SeriesTemplate::Check(Template(ModelName(ModelUsbAlarm), values)).problems;
    QCOMPARE(problems.size(), 4);
    // filter() matches substrings, so a problem that mentioned another of these keys in passing
    // would be counted twice and fail the test.
    for (const QString key : {"PERIOD", "TUP", "COLOUR", "DELAY"})
        QVERIFY2(problems.filter(key).size() == 1, qPrintable(problems.join('\n')));
}

void TestSeriesTemplate::loggerMustFit_data()
{
    QTest::addColumn<quint32>("templateModel");
    QTest::addColumn<QString>("tup");
    QTest::addColumn<quint32>("loggerModel");
    QTest::addColumn<quint8>("options");
    QTest::addColumn<bool>("fits");

    QTest::newRow("same model") << quint32(ModelNfcAlarm) << "8" << quint32(ModelNfcAlarm) << quint8(0)
                                << true;
    // What counts is the kind of settings, here alarm thresholds, not the way the logger is
    // connected.
    QTest::newRow("USB template on the NFC logger of its kind")
        << quint32(ModelUsbAlarm) << "8" << quint32(ModelNfcAlarm) << quint8(0) << true;
    QTest::newRow("alarm template on a profile logger")
        << quint32(ModelNfcAlarm) << "8" << quint32(ModelNfcProfile) << quint8(0) << false;
    QTest::newRow("alarm template on a base logger")
        << quint32(ModelNfcAlarm) << "8" << quint32(ModelNfc) << quint8(0) << false;
    QTest::newRow("thermometer") << quint32(ModelNfcAlarm) << "8" << quint32(ModelThermometer) << quint8(0)
                                 << false;
    QTest::newRow("unknown model code") << quint32(ModelNfcAlarm) << "8" << quint32(99) << quint8(0) << false;
    // Together with the next row this shows that the option bit decides: the same -30 is below the
    // normal sensor's range and within the extended one. Check accepts it in both cases, although
    // TDOWN stays at 2.
    QTest::newRow("-30 on a normal sensor")
        << quint32(ModelNfcAlarm) << "-30" << quint32(ModelNfcAlarm) << quint8(0) << false;
    QTest::newRow("-30 on an extended sensor")
        << quint32(ModelNfcAlarm) << "-30" << quint32(ModelNfcAlarm) << quint8(OptionExtendedRange) << true;
}

void TestSeriesTemplate::loggerMustFit()
{
    QFETCH(quint32, templateModel);
    QFETCH(QString, tup);
    QFETCH(quint32, loggerModel);
    QFETCH(quint8, options);
    QFETCH(bool, fits);
    const SeriesTemplate::Checked checked =
        SeriesTemplate::Check(Template(ModelName(templateModel), With(alarmValues, "TUP", tup)));
    // The template must be good by itself; otherwise a misfit could come from the template and not
    // from the logger.
    QVERIFY2(checked.Usable(), qPrintable(checked.problems.join('\n')));
    // Misfit returns the reason as text, and an empty text means that the logger fits.
    const QString misfit = SeriesTemplate::Misfit(checked, Logger(loggerModel, options));
    QCOMPARE(misfit.isEmpty(), fits);
}

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// after it, or the program does not link.
QTEST_GUILESS_MAIN(TestSeriesTemplate)
#include "tst_seriestemplate.moc"
