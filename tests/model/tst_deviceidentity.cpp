/*
 * Checks what the program derives from a logger's model code: names, serial text, records per
 * block, days left in archive and battery, model families, the settings register area and the
 * place of the store mode field. QtTest runs a slot once for each row its _data twin adds, and
 * QFETCH and QTEST look columns up by name, so a renamed column must change in both. Inputs start
 * as LoggerFixtures values and are then altered field by field. No slot depends on another having
 * run.
 */
#include "LoggerFixtures.h"
#include "model/DeviceIdentity.h"
#include "model/ModelCodes.h"
#include "model/RegisterMap.h"

#include <QTest>

#include <limits>

using VialtoDataStruct::StateStruct;
using VialtoDataStruct::SettingsStruct::TSettings;

class TestDeviceIdentity : public QObject
{
    Q_OBJECT
private slots:
    // The short name ends in a space, or in -e with the extended range. The long name appends the
    // function text, which brings a space of its own, so the plain forms of models 2, 3, 12 and 13
    // have two spaces before the parenthesis. The serial text is a prefix plus the serial padded
    // to six digits: model 2 with 123 gives fa and 000123.
    void identity_data()
    {
        QTest::addColumn<quint32>("model");
        QTest::addColumn<bool>("extended");
        QTest::addColumn<quint32>("serial");
        QTest::addColumn<QString>("shortName");
        QTest::addColumn<QString>("longName");
        QTest::addColumn<QString>("serialText");
        QTest::addColumn<int>("recordsPerBlock");
        QTest::addColumn<bool>("extra");
        const QString alarm = QString::fromUtf8(" (с функцией сигнализатора)");
        const QString profile = QString::fromUtf8(" (с функцией термоиндикатора)");
        // Codes that are no model fall back to the thermometer's name, so kt35 serves both kinds
        // of row.
        const QString kt35 = QString::fromUtf8("KT35 NFC-ТЕРМОМЕТР");
        QTest::newRow("1") << 1u << false << 123u << "Tevrok-Vialto-USB "
                           << "Tevrok-Vialto-USB "
                           << "f0000123" << 123 << false;
        QTest::newRow("1 extended") << 1u << true << 123u << "Tevrok-Vialto-USB-e"
                                    << "Tevrok-Vialto-USB-e"
                                    << "f0000123" << 123 << false;
        QTest::newRow("2") << 2u << false << 123u << "Tevrok-Vialto-USB-A "
                           << "Tevrok-Vialto-USB-A " + alarm << "fa000123" << 123 << true;
        QTest::newRow("2 extended") << 2u << true << 123u << "Tevrok-Vialto-USB-A-e"
                                    << "Tevrok-Vialto-USB-A-e" + alarm << "fa000123" << 123 << true;
        QTest::newRow("2 serial 0") << 2u << false << 0u << "Tevrok-Vialto-USB-A "
                                    << "Tevrok-Vialto-USB-A " + alarm << "fa000000" << 123 << true;
        QTest::newRow("3") << 3u << false << 999999u << "Tevrok-Vialto-USB-I "
                           << "Tevrok-Vialto-USB-I " + profile << "fi999999" << 82 << true;
        QTest::newRow("3 extended") << 3u << true << 5u << "Tevrok-Vialto-USB-I-e"
                                    << "Tevrok-Vialto-USB-I-e" + profile << "fi000005" << 82 << true;
        // The serial 123 has no part in this result: the text is the UID 0x0004A1B2C3D4E5F6 in
        // lower-case hex without its leading zeros.
        QTest::newRow("4 uses the tag UID") << 4u << false << 123u << kt35 + " " << kt35 + " "
                                            << "4a1b2c3d4e5f6" << 0 << false;
        QTest::newRow("4 extended") << 4u << true << 123u << kt35 + "-e" << kt35 + "-e"
                                    << "4a1b2c3d4e5f6" << 0 << false;
        QTest::newRow("11") << 11u << false << 42u << "Tevrok-Vialto-NFC "
                            << "Tevrok-Vialto-NFC "
                            << "f0000042" << 123 << false;
        QTest::newRow("11 extended") << 11u << true << 42u << "Tevrok-Vialto-NFC-e"
                                     << "Tevrok-Vialto-NFC-e"
                                     << "f0000042" << 123 << false;
        QTest::newRow("12") << 12u << false << 42u << "Tevrok-Vialto-NFC-A "
                            << "Tevrok-Vialto-NFC-A " + alarm << "fa000042" << 123 << true;
        QTest::newRow("12 extended") << 12u << true << 42u << "Tevrok-Vialto-NFC-A-e"
                                     << "Tevrok-Vialto-NFC-A-e" + alarm << "fa000042" << 123 << true;
        QTest::newRow("13") << 13u << false << 42u << "Tevrok-Vialto-NFC-I "
                            << "Tevrok-Vialto-NFC-I " + profile << "fi000042" << 82 << true;
        QTest::newRow("13 extended") << 13u << true << 42u << "Tevrok-Vialto-NFC-I-e"
                                     << "Tevrok-Vialto-NFC-I-e" + profile << "fi000042" << 82 << true;
        // Six digits are a minimum width, not a limit: 1234567 keeps its seven digits behind f0.
        QTest::newRow("serial wider than six digits") << 11u << false << 1234567u << "Tevrok-Vialto-NFC "
                                                      << "Tevrok-Vialto-NFC "
                                                      << "f01234567" << 123 << false;
        // Unlike model 4, an unknown code does not show the UID; it gets the padded serial with no
        // letters in front.
        QTest::newRow("0 is no model") << 0u << false << 123u << kt35 + " " << kt35 + " "
                                       << "000123" << 0 << false;
        QTest::newRow("7 is no model") << 7u << true << 123u << kt35 + "-e" << kt35 + "-e"
                                       << "000123" << 0 << false;
        QTest::newRow("14 is no model") << 14u << false << 1u << kt35 + " " << kt35 + " "
                                        << "000001" << 0 << false;
        QTest::newRow("huge code") << 0xFFFFFFFFu << false << 1u << kt35 + " " << kt35 + " "
                                   << "000001" << 0 << false;
    }
    void identity()
    {
        QFETCH(quint32, model);
        QFETCH(bool, extended);
        QFETCH(quint32, serial);
        StateStruct state = LoggerFixtures::State(model, serial);
        // The violations bit is set in both cases, so the -e has to come from the extended range
        // bit and not from options being nonzero.
        state.options =
            extended ? VialtoDataStruct::OptionExtendedRange | VialtoDataStruct::OptionViolationsRecorded
                     : VialtoDataStruct::OptionViolationsRecorded;
        const DeviceIdentity identity = DescribeDevice(state, 0x0004A1B2C3D4E5F6ull);
        QTEST(identity.shortName, "shortName");
        QTEST(identity.longName, "longName");
        QTEST(identity.serialText, "serialText");
        QTEST(identity.recordsPerBlock, "recordsPerBlock");
        QTEST(identity.hasExtraFunction, "extra");
        // An empty prefix passes as well, which lets the rows without letters in front share this
        // check.
        QCOMPARE(identity.serialText.startsWith(identity.prefix), true);
    }

    // Days are the free records times the period in minutes, divided by 1440 and truncated toward
    // zero. Capacity is 62976 records in the two-byte rows and 41984 in the profile rows, that is
    // 512 blocks of 123 and of 82 records.
    void archiveResource_data()
    {
        QTest::addColumn<quint32>("model");
        QTest::addColumn<quint32>("records");
        QTest::addColumn<qint32>("period");
        QTest::addColumn<int>("days");
        QTest::newRow("empty two-byte archive") << 1u << 0u << 10 << 437; // 62976 x 10 / 1440
        QTest::newRow("profile model full") << 3u << 41984u << 10 << 0;
        QTest::newRow("profile model full, any period") << 13u << 41984u << 60 << 0;
        // (41984 - 42000) x 10 / 1440 is about -0.11, which truncation turns into 0; rounding down
        // would give -1.
        QTest::newRow("slightly over truncates to 0") << 3u << 42000u << 10 << 0;
        // (41984 - 50000) x 60 / 1440 is exactly -334: an overfull archive is reported as
        // negative, not held at 0.
        QTest::newRow("over capacity is negative") << 3u << 50000u << 60 << -334;
        QTest::newRow("thermometer has none") << 4u << 0u << 10 << 0;
        // 62976 - 4294967295 does not fit a signed 32-bit value, so the expected number comes out
        // only if the subtraction is done in a wider type.
        QTest::newRow("counter out of range") << 11u << 0xFFFFFFFFu << 60 << -178954346;
        // The quotient would be about 94 thousand million days, so the result is held at the
        // largest int instead of wrapping.
        QTest::newRow("period out of range stays in int")
            << 11u << 0u << std::numeric_limits<qint32>::max() << std::numeric_limits<int>::max();
    }
    void archiveResource()
    {
        QFETCH(quint32, model);
        QFETCH(quint32, records);
        QFETCH(qint32, period);
        StateStruct state = LoggerFixtures::State(model);
        state.records = records;
        TSettings settings = LoggerFixtures::Settings(model);
        settings.period = period;
        QTEST(ArchiveResourceDays(state, settings), "days");
    }

    void batteryResource_data()
    {
        QTest::addColumn<quint32>("time");
        QTest::addColumn<quint32>("batteryEnd");
        QTest::addColumn<bool>("exhausted");
        QTest::addColumn<int>("days"); // -1: to be replaced
        QTest::newRow("end equals time") << 1000000u << 1000000u << false << -1;
        QTest::newRow("end before time") << 1000000u << 999999u << false << -1;
        // The flag outranks the date: 8000000 seconds, over 92 days, remain by the clock and there
        // is still no value.
        QTest::newRow("logger says exhausted") << 1000000u << 9000000u << true << -1;
        QTest::newRow("one second left") << 1000000u << 1000001u << false << 0;
        // 864005 seconds are ten days of 86400 and 5 seconds; the rest is dropped.
        QTest::newRow("ten days and a bit") << 1000000u << 1000000u + 864005u << false << 10;
        // The difference uses the full unsigned range; taken as signed 32-bit it would be -1 and
        // look like an exhausted battery.
        QTest::newRow("whole range") << 0u << 0xFFFFFFFFu << false << 49710;
    }
    void batteryResource()
    {
        QFETCH(quint32, time);
        QFETCH(quint32, batteryEnd);
        QFETCH(bool, exhausted);
        QFETCH(int, days);
        StateStruct state = LoggerFixtures::State(ModelNfc);
        state.time = time;
        state.batteryEnd = batteryEnd;
        state.extStatus = exhausted ? VialtoDataStruct::ExtStatusBatteryExhausted : 0;
        const std::optional<quint32> resource = BatteryResourceDays(state);
        // A negative days column stands for an empty optional, which keeps "less than a day left",
        // a value of 0, apart from "no value".
        QCOMPARE(resource.has_value(), days >= 0);
        if (resource)
            QCOMPARE(int(*resource), days);
    }

    void familiesMatchTheirCodes()
    {
        const QList<quint32> base = {1, 11}, alarm = {2, 12}, profile = {3, 13}, usb = {1, 2, 3},
                             nfc = {4, 11, 12, 13};
        // Running past 31 matters because a code is tested against a 32-bit mask: a shift taken
        // modulo 32 would let code 33 pass as model 1.
        for (quint32 code = 0; code < 40; ++code) {
            QCOMPARE(IsModelIn(code, BaseModelsMask), base.contains(code));
            QCOMPARE(IsModelIn(code, AlarmModelsMask), alarm.contains(code));
            QCOMPARE(IsModelIn(code, ProfileModelsMask), profile.contains(code));
            QCOMPARE(IsModelIn(code, UsbModelsMask), usb.contains(code));
            QCOMPARE(IsModelIn(code, NfcDevicesMask), nfc.contains(code));
            // ModelName is empty for a code that is no model, so the fallback name expected in
            // identity() is not its doing.
            QCOMPARE(ModelName(code).isEmpty(), code == 0 || (code >= 5 && code <= 10) || code >= 14);
        }
        // With the whole mask set, no missing bit can make this false; the code itself has to be
        // rejected as out of range.
        QCOMPARE(IsModelIn(0xFFFFFFFFu, 0xFFFFFFFFu), false);
    }

    void settingsAreaMatchesTheImage_data()
    {
        QTest::addColumn<quint32>("model");
        QTest::addColumn<int>("bytes");
        // The expected size is computed, not a literal, so this ties the register map to the image
        // layout. Model 4 has a PatientStruct in place of the settings image.
        for (quint32 model : {1u, 2u, 3u, 11u, 12u, 13u})
            QTest::addRow("%u", model) << model << SettingsImageSize(model);
        QTest::newRow("4") << 4u << int(sizeof(PatientStruct));
    }
    void settingsAreaMatchesTheImage()
    {
        QFETCH(quint32, model);
        QFETCH(int, bytes);
        const std::optional<RegisterMap::Area> area = RegisterMap::SettingsArea(model);
        QVERIFY(area);
        QCOMPARE(area->start, quint16(100));
        // A register is two bytes, so a 256-byte image needs a count of 128.
        QCOMPARE(area->count * 2, bytes);
        QCOMPARE(area->perExchange, quint16(16));
    }

    void noSettingsAreaWithoutAModel()
    {
        QVERIFY(!RegisterMap::SettingsArea(0));
        QVERIFY(!RegisterMap::SettingsArea(9));
    }

    void storeModeSitsInTheModelsTail_data()
    {
        QTest::addColumn<quint32>("model");
        QTest::addColumn<int>("offset");
        // The field is the last four bytes of the 256-byte alarm image: 252 + 4 = 256.
        QTest::newRow("alarm") << 12u << 252;
        QTest::newRow("profile") << 3u << 332;
        QTest::newRow("base") << 1u << -1;
        QTest::newRow("thermometer") << 4u << -1;
    }
    void storeModeSitsInTheModelsTail()
    {
        QFETCH(quint32, model);
        QFETCH(int, offset);
        // The zeroed struct makes the 2 stored below the one byte with that value. On a
        // little-endian host it is the low byte and comes first, so its index is the offset of the
        // field.
        TSettings settings{};
        qint32 *storeMode = settings.StoreMode(model);
        QCOMPARE(storeMode != nullptr, offset >= 0);
        if (!storeMode)
            return;
        *storeMode = 2;
        const QByteArray bytes = LoggerFixtures::Bytes(settings);
        QCOMPARE(bytes.indexOf('\x02'), offset);
    }
};

// The tested functions need no application object, so none is created. The moc include below is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_APPLESS_MAIN(TestDeviceIdentity)
#include "tst_deviceidentity.moc"
