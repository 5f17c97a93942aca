/*
 * Tests a spin box that keeps a UTC offset as a single number of minutes, shows it as text such as
 * "UTC+05:30", and splits it into signed hours and unsigned minutes. Only the hours carry the
 * sign, so offsets from -59 to -1 cannot be told from eastern ones and the box never rests on
 * them. The tests cover display, typed text, stored hour and minute pairs, and the jump over that
 * gap.
 */
#include "panels/TimeOffsetSpinBox.h"

#include <QLineEdit>
#include <QtTest>

#include <limits>

class TestTimeOffsetSpinBox : public QObject
{
    Q_OBJECT
private slots:
    void showsValues_data();
    void showsValues();
    void readsText_data();
    void readsText();
    void setOffsetShowsStoredZones_data();
    void setOffsetShowsStoredZones();
    void offsetsWestOfUtcUnderAnHourKeepTheirSign();
    void steppingSkipsTheGap();
};

void TestTimeOffsetSpinBox::showsValues_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("hours");
    QTest::addColumn<int>("minutes");
    QTest::newRow("India") << 330 << "UTC+05:30" << 5 << 30;
    QTest::newRow("Brazil") << -180 << "UTC-03:00" << -3 << 0;
    QTest::newRow("UTC") << 0 << "UTC+00:00" << 0 << 0;
    // The ends of the range are 14 * 60 + 59 = 899 minutes either way.
    QTest::newRow("east end") << 899 << "UTC+14:59" << 14 << 59;
    QTest::newRow("west end") << -899 << "UTC-14:59" << -14 << 59;
    // -210 is -(3 * 60 + 30), so the hours are -3 and the minutes stay positive at 30.
    QTest::newRow("Newfoundland") << -210 << "UTC-03:30" << -3 << 30;
}

void TestTimeOffsetSpinBox::showsValues()
{
    QFETCH(int, value);
    QFETCH(QString, text);
    QFETCH(int, hours);
    QFETCH(int, minutes);
    TimeOffsetSpinBox box;
    box.setValue(value);
    QCOMPARE(box.text(), text);
    QCOMPARE(box.hours(), hours);
    QCOMPARE(box.minutes(), minutes);
}

void TestTimeOffsetSpinBox::readsText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("value");
    QTest::newRow("one-digit hour") << "UTC-3:30" << true << -210;
    QTest::newRow("two digits") << "UTC+05:45" << true << 345;
    QTest::newRow("fourteen") << "UTC+14:00" << true << 840;
    QTest::newRow("fifteen") << "UTC+15:00" << false << 0;
    QTest::newRow("sixty minutes") << "UTC+01:60" << false << 0;
    QTest::newRow("no sign") << "UTC05:00" << false << 0;
    QTest::newRow("lower case") << "utc+05:00" << false << 0;
}

void TestTimeOffsetSpinBox::readsText()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QFETCH(int, value);
    TimeOffsetSpinBox box;
    // Starts from 60, which no row expects, so a text that was not taken over cannot pass
    // unnoticed.
    box.setValue(60);
    int position = text.size();
    // validate is protected in QSpinBox but public in QAbstractSpinBox; the call is virtual, so it
    // still reaches the box's own rules.
    QCOMPARE(static_cast<const QAbstractSpinBox &>(box).validate(text, position) == QValidator::Acceptable,
             accepted);
    if (!accepted)
        return;
    // Puts the text in as if typed; interpretText then turns it into the value.
    box.findChild<QLineEdit *>()->setText(text);
    box.interpretText();
    QCOMPARE(box.value(), value);
}

void TestTimeOffsetSpinBox::setOffsetShowsStoredZones_data()
{
    QTest::addColumn<int>("hours");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<QString>("text");
    QTest::newRow("+5:45") << 5 << 45 << "UTC+05:45";
    QTest::newRow("-9:30") << -9 << 30 << "UTC-09:30";
    QTest::newRow("zero hours count as east") << 0 << 30 << "UTC+00:30";
    QTest::newRow("hours beyond 14") << 100 << 0 << "UTC+14:00";
    // The smallest int has no positive counterpart, so the hours must be limited to -14 before
    // their sign is changed in any way.
    QTest::newRow("hours far west") << std::numeric_limits<int>::min() << 59 << "UTC-14:59";
    QTest::newRow("minutes beyond 59") << 2 << 75 << "UTC+02:59";
}

void TestTimeOffsetSpinBox::setOffsetShowsStoredZones()
{
    QFETCH(int, hours);
    QFETCH(int, minutes);
    QFETCH(QString, text);
    TimeOffsetSpinBox box;
    QSignalSpy changes(&box, QOverload<int>::of(&QSpinBox::valueChanged));
    box.setOffset(hours, minutes);
    QCOMPARE(box.text(), text);
    // Hours and minutes are set together, so listeners hear of one change and never of a half-set
    // zone.
    QCOMPARE(changes.count(), 1);
    // Showing the same zone again still tells the listeners.
    box.setOffset(box.hours(), box.minutes());
    // QSpinBox sends no valueChanged for an equal value, so setOffset has to send it itself.
    QCOMPARE(changes.count(), 2);
}

// Values inside the gap go to the nearer end: -30, the middle, goes west to -60, while -29 goes to
// 0.
void TestTimeOffsetSpinBox::offsetsWestOfUtcUnderAnHourKeepTheirSign()
{
    TimeOffsetSpinBox box;
    box.setValue(-30);
    QCOMPARE(box.value(), -60);
    QCOMPARE(box.hours(), -1);
    box.setValue(-29);
    QCOMPARE(box.value(), 0);
    QCOMPARE(box.hours(), 0);
    QCOMPARE(box.minutes(), 0);
    box.setValue(30);
    QCOMPARE(box.hours(), 0);
    QCOMPARE(box.minutes(), 30);
}

void TestTimeOffsetSpinBox::steppingSkipsTheGap()
{
    TimeOffsetSpinBox box;
    box.stepBy(-1);
    QCOMPARE(box.value(), -60);
    // One step is 30 minutes, so a plain step up from -60 would give -30, which setValue turns
    // back into -60. Stepping up has to cross to 0 instead.
    box.stepBy(1);
    QCOMPARE(box.value(), 0);
    box.stepBy(1);
    QCOMPARE(box.value(), 30);
}

QTEST_MAIN(TestTimeOffsetSpinBox)
#include "tst_timeoffsetspinbox.moc"
