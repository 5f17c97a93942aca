/*
 * Checks two table-driven mappings: text to a USB model number by its first two characters, and a
 * model number to its serial prefix. Each _data slot fills rows that Qt Test feeds one by one to
 * the slot of the same name, where QFETCH picks values by column name. The second test also sends
 * its prefix back through the first mapping, so the two must agree for USB models.
 */
#include "model/ModelCodes.h"

#include <QTest>

class TestModelCodes : public QObject
{
    Q_OBJECT
private slots:
    void usbModelOfPrefix_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<quint32>("caseSensitive");
        QTest::addColumn<quint32>("caseInsensitive");
        QTest::newRow("f0") << "f0" << 1u << 1u;
        // Both f0 and 1f read as model 1, but SerialPrefix(1) gives f0, so 1f does not survive a
        // round trip.
        QTest::newRow("1f") << "1f" << 1u << 1u;
        QTest::newRow("fa") << "fa" << 2u << 2u;
        QTest::newRow("fi") << "fi" << 3u << 3u;
        QTest::newRow("F0") << "F0" << 0u << 1u;
        QTest::newRow("1F") << "1F" << 0u << 1u;
        QTest::newRow("mixed Fa") << "Fa" << 0u << 2u;
        QTest::newRow("FI") << "FI" << 0u << 3u;
        QTest::newRow("only the first two count") << "fa123456.txt" << 2u << 2u;
        QTest::newRow("one character") << "f" << 0u << 0u;
        QTest::newRow("empty") << "" << 0u << 0u;
        QTest::newRow("reversed") << "af" << 0u << 0u;
        QTest::newRow("NFC-only letters") << "fb" << 0u << 0u;
        QTest::newRow("cyrillic look-alike") << QString::fromUtf8("fа") << 0u << 0u;
    }
    void usbModelOfPrefix()
    {
        QFETCH(QString, text);
        QFETCH(quint32, caseSensitive);
        QFETCH(quint32, caseInsensitive);
        QCOMPARE(UsbModelOfPrefix(text, Qt::CaseSensitive), caseSensitive);
        QCOMPARE(UsbModelOfPrefix(text, Qt::CaseInsensitive), caseInsensitive);
    }

    void serialPrefix_data()
    {
        QTest::addColumn<quint32>("model");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("1") << 1u << "f0";
        QTest::newRow("2") << 2u << "fa";
        QTest::newRow("3") << 3u << "fi";
        QTest::newRow("thermometer") << 4u << "";
        QTest::newRow("11") << 11u << "f0";
        QTest::newRow("12") << 12u << "fa";
        QTest::newRow("13") << 13u << "fi";
        QTest::newRow("0") << 0u << "";
        QTest::newRow("10") << 10u << "";
        // 43 is 32 + 11: a 32-bit shift with a wrapping count would take it for model 11 and give
        // f0.
        QTest::newRow("beyond the masks") << 43u << "";
    }
    void serialPrefix()
    {
        QFETCH(quint32, model);
        QFETCH(QString, prefix);
        // Models 11 to 13 share their prefixes with 1 to 3, so f0 reads back as 1, not 11.
        QCOMPARE(QString(SerialPrefix(model)), prefix);
        // A USB model's prefix reads back as the model.
        if (IsModelIn(model, UsbModelsMask))
            QCOMPARE(UsbModelOfPrefix(prefix, Qt::CaseSensitive), model);
    }
};

QTEST_APPLESS_MAIN(TestModelCodes)
#include "tst_modelcodes.moc"
