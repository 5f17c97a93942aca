/*
 * Checks how sex, age, blood group and rhesus factor are packed into two bytes of PatientStruct
 * and read back. Bit 0 of sexAge is set for female and the upper seven bits hold the age; the low
 * two bits of blood hold the group and bit 2 the negative rhesus. The tests cover both directions,
 * the bits that packing must leave alone and the limits that values are clamped to.
 */
#include "model/PatientTraits.h"

#include <QTest>

// Lets PatientTraits travel through the QVariant behind addColumn and QFETCH; it has to stand at
// namespace scope before the first use.
Q_DECLARE_METATYPE(PatientTraits)

class TestPatientTraits : public QObject
{
    Q_OBJECT
private slots:
    // Bytes 128 and 129 of the patient record and what they say.
    void bytes_data()
    {
        QTest::addColumn<quint8>("sexAge");
        QTest::addColumn<quint8>("blood");
        QTest::addColumn<PatientTraits>("traits");
        QTest::newRow("all zero: male, 0 years, 0(I) Rh+")
            << quint8(0) << quint8(0) << Traits(false, 0, 0, false);
        // 45 * 2 + 1 = 91; group 1 plus 4 for the negative rhesus gives 0x05.
        QTest::newRow("female, 45, A(II) Rh-") << quint8(91) << quint8(0x05) << Traits(true, 45, 1, true);
        QTest::newRow("male, 127, B(III) Rh+")
            << quint8(0xFE) << quint8(0x02) << Traits(false, 127, 2, false);
        QTest::newRow("female, 1, AB(IV) Rh-") << quint8(0x03) << quint8(0x07) << Traits(true, 1, 3, true);
    }
    void bytes()
    {
        QFETCH(quint8, sexAge);
        QFETCH(quint8, blood);
        QFETCH(PatientTraits, traits);

        PatientStruct patient{};
        patient.sexAge = sexAge;
        patient.blood = blood;
        const PatientTraits read = UnpackPatientTraits(patient);
        QCOMPARE(read.female, traits.female);
        QCOMPARE(read.age, traits.age);
        QCOMPARE(read.bloodGroup, traits.bloodGroup);
        QCOMPARE(read.rhesusNegative, traits.rhesusNegative);

        PatientStruct written{};
        PackPatientTraits(traits, written);
        QCOMPARE(written.sexAge, sexAge);
        QCOMPARE(written.blood, blood);
    }

    void packKeepsTheOtherBloodBits()
    {
        PatientStruct patient{};
        patient.blood = 0xFF;
        patient.reserved[0] = 0x5A;
        PackPatientTraits(Traits(false, 30, 0, false), patient);
        // Group 0 and Rh+ clear the low three bits, 0xFF to 0xF8; the upper five stay as they
        // were.
        QCOMPARE(patient.blood, quint8(0xF8));
        QCOMPARE(patient.reserved[0], quint8(0x5A));
        QCOMPARE(patient.sexAge, quint8(60));
    }

    // Out-of-range values never spill into the neighbouring bits.
    void packClampsOutOfRange_data()
    {
        QTest::addColumn<PatientTraits>("traits");
        QTest::addColumn<quint8>("sexAge");
        QTest::addColumn<quint8>("blood");
        // Unclamped, 128 * 2 = 256 would wrap the byte to 0; clamped to 127 it gives 254.
        QTest::newRow("age 128") << Traits(false, 128, 0, false) << quint8(0xFE) << quint8(0);
        QTest::newRow("age 300, female") << Traits(true, 300, 0, false) << quint8(0xFF) << quint8(0);
        QTest::newRow("negative age") << Traits(true, -1, 0, false) << quint8(0x01) << quint8(0);
        // 4 is binary 100 and would set the rhesus bit; clamped to 3 it fills just the two group
        // bits.
        QTest::newRow("group 4") << Traits(false, 0, 4, false) << quint8(0) << quint8(0x03);
        // The group -1 becomes 0, so only the rhesus bit is left.
        QTest::newRow("no group chosen") << Traits(false, 0, -1, true) << quint8(0) << quint8(0x04);
    }
    void packClampsOutOfRange()
    {
        QFETCH(PatientTraits, traits);
        QFETCH(quint8, sexAge);
        QFETCH(quint8, blood);
        PatientStruct patient{};
        PackPatientTraits(traits, patient);
        QCOMPARE(patient.sexAge, sexAge);
        QCOMPARE(patient.blood, blood);
    }

private:
    static PatientTraits Traits(bool female, int age, int bloodGroup, bool rhesusNegative)
    {
        PatientTraits traits;
        traits.female = female;
        traits.age = age;
        traits.bloodGroup = bloodGroup;
        traits.rhesusNegative = rhesusNegative;
        return traits;
    }
};

QTEST_APPLESS_MAIN(TestPatientTraits)
#include "tst_patienttraits.moc"
