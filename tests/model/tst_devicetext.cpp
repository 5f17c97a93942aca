/*
 * Checks the conversion between QString and the logger's fixed-size text fields in Windows-1251.
 * Reading is tried against Qt's codec, at the end of a field and at a NUL; writing is tried for
 * characters the code page has or lacks and for length limits. The field tests put marked bytes
 * next to the field, so that a read or write past its end changes a compared value.
 */
#include "model/DeviceText.h"

#include <QTest>
#include <QTextCodec>

#include <cstring>

class TestDeviceText : public QObject
{
    Q_OBJECT
private slots:
    void everyByteMatchesWindows1251()
    {
        // Qt's own codec is the reference for every defined byte.
        QTextCodec *codec = QTextCodec::codecForName("Windows-1251");
        // codecForName returns null if Qt has no such codec, and the loop below would then call
        // through a null pointer.
        QVERIFY(codec);
        // Zero is left out because it ends a text, and 0x98 because Windows-1251 assigns it no
        // character. Each remaining byte must survive the way to Unicode and back.
        for (int byte = 1; byte < 256; ++byte) {
            if (byte == 0x98)
                continue;
            const char field[2] = {char(byte), '\0'};
            const QString text = FromDeviceText(field);
            QCOMPARE(text, codec->toUnicode(field, 1));
            QCOMPARE(ToDeviceText(text), QByteArray(1, char(byte)));
        }
    }

    void undefinedByteIsDropped()
    {
        const char field[4] = {'a', char(0x98), 'b', '\0'};
        QCOMPARE(FromDeviceText(field), QString("ab"));
    }

    void readingStopsAtTheFieldEnd()
    {
        // A field the logger filled to the brim has no NUL of its own.
        struct
        {
            char field[64];
            // Without this neighbour an overrun might go unseen. Neither array holds a NUL, so
            // only the field's size can stop the read at 64 characters.
            char next[16];
        } memory;
        std::memset(memory.field, 'A', sizeof memory.field);
        std::memset(memory.next, 'B', sizeof memory.next);
        QCOMPARE(FromDeviceText(memory.field), QString(64, 'A'));
    }

    void readingStopsAtTheFirstNul()
    {
        // The c and d stand for remains of an older, longer text and must not show up.
        const char field[8] = {'a', 'b', '\0', 'c', 'd', '\0', '\0', '\0'};
        QCOMPARE(FromDeviceText(field), QString("ab"));
    }

    void unicodeToDeviceBytes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("ascii") << "Tevrok 12" << QByteArray("Tevrok 12");
        QTest::newRow("cyrillic range") << QString::fromUtf8("АЯая") << QByteArray("\xC0\xDF\xE0\xFF");
        QTest::newRow("Ђ Ѓ") << QString::fromUtf8("ЂЃ") << QByteArray("\x80\x81");
        QTest::newRow("ё Ё і") << QString::fromUtf8("ёЁі") << QByteArray("\xB8\xA8\xB3");
        QTest::newRow("latin-1 signs Windows-1251 has")
            << QString::fromUtf8("\u00A0©°") << QByteArray("\xA0\xA9\xB0");
        QTest::newRow("numero and euro") << QString::fromUtf8("№€") << QByteArray("\xB9\x88");
        // A character the code page lacks becomes one question mark, so the number of characters
        // is kept.
        QTest::newRow("latin letter Windows-1251 lacks") << QString::fromUtf8("é") << QByteArray("?");
        QTest::newRow("greek") << QString::fromUtf8("αβ") << QByteArray("??");
        // The emoji is two QChars, a surrogate pair, yet must give a single question mark;
        // converting QChar by QChar would give two.
        QTest::newRow("outside the BMP is one character") << QString::fromUtf8("a😀b") << QByteArray("a?b");
    }
    void unicodeToDeviceBytes()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(ToDeviceText(text), bytes);
    }

    // A 64-byte field holds at most 63 characters, because the last byte is kept for the NUL.
    // Longer text is cut without an error: 64 times x is stored as 63.
    void fieldIsBoundedAndTerminated_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("short") << "abc" << QByteArray("abc");
        QTest::newRow("63 characters fill a 64-byte field") << QString(63, 'x') << QByteArray(63, 'x');
        QTest::newRow("64 characters are cut") << QString(64, 'x') << QByteArray(63, 'x');
        QTest::newRow("200 cyrillic characters are cut")
            << QString(200, QChar(0x0416)) << QByteArray(63, '\xC6');
        QTest::newRow("empty") << QString() << QByteArray();
    }
    void fieldIsBoundedAndTerminated()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, stored);
        struct
        {
            char field[64];
            char guard[16];
        } memory;
        // Filling with # first makes both faults visible: a tail that was not cleared and a write
        // into the guard.
        std::memset(&memory, '#', sizeof memory);
        ToDeviceText(text, memory.field);
        QCOMPARE(QByteArray(memory.field, stored.size()), stored);
        // The rest of the field is NUL, so no older text survives behind it.
        QCOMPARE(QByteArray(memory.field + stored.size(), 64 - stored.size()),
                 QByteArray(64 - stored.size(), '\0'));
        QCOMPARE(QByteArray(memory.guard, 16), QByteArray(16, '#'));
    }

    // A size of 1 leaves room for the NUL alone, and a size of 0 must write nothing, not even the
    // NUL.
    void tinyFields()
    {
        char memory[2] = {'#', '#'};
        ToDeviceText("abc", memory, 1);
        QCOMPARE(memory[0], '\0');
        QCOMPARE(memory[1], '#');
        ToDeviceText("abc", memory + 1, 0);
        QCOMPARE(memory[1], '#');
    }
};

QTEST_APPLESS_MAIN(TestDeviceText)
#include "tst_devicetext.moc"
