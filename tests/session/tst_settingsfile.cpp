/*
 * Checks the bytes that a logger's settings become and the way back from a template. A record from
 * LoggerFixtures is turned into key and value entries by SettingsEntries; FileBytes makes lines of
 * them, TemplateBytes an XML element, and ParseTemplate reads such an element again. Settings and
 * service files are compared whole with golden files, while the template's expected text stands in
 * the test. The remaining cases cover number format, control characters in the owner's texts,
 * models without settings and templates that cannot be parsed.
 */
#include "LoggerFixtures.h"
#include "model/DeviceText.h"
#include "model/ModelCodes.h"
#include "session/SettingsFile.h"

#include <QFile>
#include <QtTest>

using VialtoDataStruct::SettingsStruct::TSettings;

namespace {
// Returns an empty array when the file cannot be opened, which looks the same as an empty file.
// Callers must test for that first, so that a missing golden file is not taken for an expected
// empty result. GOLDEN_DIR has to be a string literal set by the build, as it is joined to the
// slash at compile time.
QByteArray Golden(const QString &name)
{
    QFile file(QStringLiteral(GOLDEN_DIR "/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

QByteArray SettingsFileOf(const TSettings &record, quint32 model)
{
    return SettingsFile::FileBytes(SettingsFile::SettingsEntries(record, model));
}
} // namespace

class TestSettingsFile : public QObject
{
    Q_OBJECT
private slots:
    void temperaturesInGeneralNotation_data();
    void temperaturesInGeneralNotation();
    void settingsFileMatchesGolden_data();
    void settingsFileMatchesGolden();
    void modelsWithoutSettingsLinesGiveNone_data();
    void modelsWithoutSettingsLinesGiveNone();
    void serviceModeFileHoldsTheFactoryLines();
    void storageCommandIsFiveBytes();
    void ownerTextsCannotAddLines();
    void templateHasTheFileOrder();
    void templateRoundTrip();
    void brokenTemplatesAreRefused_data();
    void brokenTemplatesAreRefused();
};

void TestSettingsFile::temperaturesInGeneralNotation_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("25.5") << 25.5f << "25.5";
    QTest::newRow("-40") << -40.0f << "-40";
    // 8.1f is really about 8.1000004. Formatted with too many digits, it would show that tail, so
    // the text must stop at the digits a float can vouch for.
    QTest::newRow("8.1 as a float") << 8.1f << "8.1";
    QTest::newRow("-0.1 as a float") << -0.1f << "-0.1";
    QTest::newRow("zero") << 0.0f << "0";
    QTest::newRow("120") << 120.0f << "120";
    QTest::newRow("six digits") << 123.456f << "123.456";
}

void TestSettingsFile::temperaturesInGeneralNotation()
{
    QFETCH(float, value);
    QFETCH(QString, text);
    // The desktop's locale must not bring a decimal comma.
    const QLocale previous;
    // With this default, a locale-aware conversion would give "25,5" for 25.5.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    const QString formatted = SettingsFile::Temperature(value);
    // Put back before the comparison, because a failed QCOMPARE returns at once and would leave
    // the Russian default to the tests that follow.
    QLocale::setDefault(previous);
    QCOMPARE(formatted, text);
}

void TestSettingsFile::settingsFileMatchesGolden_data()
{
    QTest::addColumn<quint32>("model");
    QTest::addColumn<QString>("golden");
    QTest::addColumn<int>("lines");
    QTest::newRow("USB") << quint32(ModelUsb) << "SETTINGS-1.TXT" << 14;
    // The 14 lines common to the models run from COMPANY to UTCM. An alarm logger has STOREMODE
    // and four threshold lines before them, 19 in all; the profile logger below comes to 47.
    QTest::newRow("USB-A") << quint32(ModelUsbAlarm) << "SETTINGS-2.TXT" << 1 + 4 + 14;
    QTest::newRow("USB-I") << quint32(ModelUsbProfile) << "SETTINGS-3.TXT" << 1 + 32 + 14;
}

void TestSettingsFile::settingsFileMatchesGolden()
{
    QFETCH(quint32, model);
    QFETCH(QString, golden);
    QFETCH(int, lines);
    const QByteArray expected = Golden(golden);
    QVERIFY2(!expected.isEmpty(), qPrintable("missing golden file " + golden));
    const QByteArray bytes = SettingsFileOf(LoggerFixtures::Settings(model), model);
    QCOMPARE(bytes.count("\r\n"), lines);
    // The same count as for "\r\n" above proves that no line ends in a bare "\n".
    QCOMPARE(bytes.count('\n'), lines);
    QCOMPARE(bytes, expected);
}

void TestSettingsFile::modelsWithoutSettingsLinesGiveNone_data()
{
    QTest::addColumn<quint32>("model");
    QTest::newRow("thermometer") << quint32(ModelThermometer);
    QTest::newRow("no model") << 0u;
    QTest::newRow("code 7") << 7u;
    QTest::newRow("code 40") << 40u;
}

void TestSettingsFile::modelsWithoutSettingsLinesGiveNone()
{
    QFETCH(quint32, model);
    // The record is a complete alarm record, so the model code passed beside it is what leaves the
    // list empty.
    QVERIFY(SettingsFile::SettingsEntries(LoggerFixtures::Settings(ModelUsbAlarm), model).isEmpty());
}

void TestSettingsFile::serviceModeFileHoldsTheFactoryLines()
{
    const QByteArray expected = Golden("SETTINGS-SERVICE.TXT");
    QVERIFY(!expected.isEmpty());
    QCOMPARE(SettingsFile::FileBytes(SettingsFile::FactoryEntries(LoggerFixtures::Factory(123))), expected);
}

void TestSettingsFile::storageCommandIsFiveBytes()
{
    // There is no line end after the command; adding one would change its length.
    QCOMPARE(SettingsFile::StorageCommand(), QByteArray("CMD=1"));
}

void TestSettingsFile::ownerTextsCannotAddLines()
{
    TSettings record = LoggerFixtures::Settings(ModelUsb);
    // The line break, the tab and the \x01 must be dropped and the letters kept. If the break
    // survived, the owner's text would put CMD=1, the storage command, on a line of its own.
    ToDeviceText(QStringLiteral("ООО\r\nCMD=1\tТест\x01"), record.company);
    const QByteArray bytes = SettingsFileOf(record, ModelUsb);
    QCOMPARE(bytes.count("\r\n"), 14);
    // The file carries the device's own text encoding, so the expected line is converted too,
    // whereas a template is UTF-8.
    QVERIFY(bytes.startsWith(ToDeviceText(QStringLiteral("COMPANY=OOOCMD=1Тест\r\n").replace("OOO", "ООО"))));
}

void TestSettingsFile::templateHasTheFileOrder()
{
    // The attributes must keep the order of the entries: store mode, thresholds, then the common
    // values.
    const QByteArray bytes = SettingsFile::TemplateBytes(
        ModelName(ModelNfcAlarm),
        SettingsFile::SettingsEntries(LoggerFixtures::Settings(ModelNfcAlarm), ModelNfcAlarm));
    const QByteArray expected =
        QStringLiteral(
            "\n<Tevrok-Vialto-NFC-A STOREMODE=\"0\" TUP=\"8\" TIMEUP=\"30\" TDOWN=\"2\" TIMEDOWN=\"30\" "
            "COMPANY=\"ООО Тест\" PRODUCT=\"Вакцина\" PERSON=\"Иванов И.И.\" PERIOD=\"10\" "
            "DELAY=\"0\" BUTTON=\"1\" DATE=\"1\" MONTH=\"3\" YEAR=\"24\" HOURS=\"12\" "
            "MINUTES=\"0\" LINESPERPAGE=\"20\" UTCH=\"3\" UTCM=\"0\"/>\n\n")
            .toUtf8();
    QCOMPARE(bytes, expected);
    // The thermometer's template is the bare element. The writer starts an element on a line of its own.
    QCOMPARE(SettingsFile::TemplateBytes(ModelName(ModelThermometer), {}), QByteArray("\n<KT35/>\n\n"));
}

void TestSettingsFile::templateRoundTrip()
{
    const SettingsFile::Entries entries =
        SettingsFile::SettingsEntries(LoggerFixtures::Settings(ModelUsbProfile), ModelUsbProfile);
    const std::optional<SettingsFile::ParsedTemplate> parsed =
        SettingsFile::ParseTemplate(SettingsFile::TemplateBytes(ModelName(ModelUsbProfile), entries));
    QVERIFY(parsed);
    QCOMPARE(parsed->modelName, QStringLiteral("Tevrok-Vialto-USB-I"));
    // The loop below finds lost or changed values; the equal size rules out extra ones and keys
    // that occur twice among the entries.
    QCOMPARE(parsed->values.size(), entries.size());
    for (const SettingsFile::Entry &entry : entries)
        QCOMPARE(parsed->values.value(entry.first), entry.second);
}

void TestSettingsFile::brokenTemplatesAreRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("not XML") << QByteArray("PERIOD=10\r\n");
    QTest::newRow("cut short") << QByteArray("<Tevrok-Vialto-USB PERIOD=\"10\"");
    // The start tag is complete here, so the parser must read on to the end of the document to
    // notice that the element is never closed.
    QTest::newRow("unclosed element") << QByteArray("<Tevrok-Vialto-USB PERIOD=\"10\">");
    // The length is given because the data begins with a zero byte. Without it the array would end
    // there and repeat the row "empty".
    QTest::newRow("binary") << QByteArray("\x00\xff\xfe<", 4);
}

void TestSettingsFile::brokenTemplatesAreRefused()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(!SettingsFile::ParseTemplate(bytes));
}

QTEST_MAIN(TestSettingsFile)
#include "tst_settingsfile.moc"
