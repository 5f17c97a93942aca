// The report's choice of values, decided from the decoded archive image: by
// session, by the logger's own violation flags, by the user's thresholds for
// the basic models; and the table and reports that follow from it.

#include "LoggerFixtures.h"

#include "model/ModelCodes.h"
#include "session/ReportFilter.h"

#include <QtTest>

using namespace LoggerFixtures;

namespace {
// Decoded() stamps every block with this one time, so no row's outcome can depend on values having
// different times.
constexpr DeviceTime T = 1709294400;

// One value of a session as the logger records it.
struct Logged
{
    quint32 session;
    Record record;
};

// The violation byte comes before the sensor error here, but after it in Record, so the arguments
// are swapped on the way. At(9, 1) is a flagged 9 degrees, not a sensor error.
Record At(double celsius, quint8 violation = 0, bool sensorError = false)
{
    return Record{RawOf(celsius), sensorError, false, violation};
}

// The values of an image with one block per value, decoded as the window and the report program do.
QVector<ArchiveValue> Decoded(quint32 model, const QVector<Logged> &logged)
{
    QVector<ArcBlock> blocks;
    // Values of one session still get a block each, so a session can come back after another one.
    // For a model with an archive, a value's index in `logged` is also its index in the decoded
    // values, and the expected lists rely on that.
    for (const Logged &value : logged)
        blocks << DataBlock(model, value.session, T, 10, {value.record});
    return ArchiveValues(*ArchiveImage(blocks), model);
}

ReportFilter Hiding(QSet<quint32> sessions)
{
    ReportFilter filter;
    filter.hiddenSessions = std::move(sessions);
    return filter;
}

// The default thresholds of 0 suit only the alarm and profile rows. A basic model needs real ones:
// between 0 and 0 every temperature lies on or outside a threshold, so all would be kept.
ReportFilter Violations(QSet<quint32> hidden = {}, double lower = 0, double upper = 0)
{
    ReportFilter filter = Hiding(std::move(hidden));
    filter.violationsOnly = true;
    filter.lowerThreshold = lower;
    filter.upperThreshold = upper;
    return filter;
}
} // namespace

Q_DECLARE_METATYPE(ReportFilter)
Q_DECLARE_METATYPE(QVector<Logged>)
using Kept = std::optional<QVector<int>>;
// No list means that every value prints, an empty list that none does; the optional keeps the two
// results apart.
Q_DECLARE_METATYPE(Kept)

class TestReportFilter : public QObject
{
    Q_OBJECT
private slots:
    void keptValues_data();
    void keptValues();
};

void TestReportFilter::keptValues_data()
{
    QTest::addColumn<quint32>("model");
    QTest::addColumn<QVector<Logged>>("logged");
    QTest::addColumn<ReportFilter>("filter");
    QTest::addColumn<Kept>("kept");
    // Test data must have exactly the column's type, so these two are typed as Kept, and the rows
    // cast their models to quint32.
    const Kept every = std::nullopt;
    const Kept none = QVector<int>();

    const QVector<Logged> returning{{3, At(5)}, {3, At(6)}, {4, At(7)}, {3, At(8)}};
    QTest::newRow("all values: no list, the report prints every value")
        << quint32(ModelNfc) << returning << ReportFilter() << every;
    QTest::newRow("a session left out, also where it comes back")
        << quint32(ModelNfc) << returning << Hiding({3}) << Kept(QVector<int>{2});
    // Hiding a session that is not there still yields a full list of indexes, not the missing list
    // of an unfiltered report.
    QTest::newRow("a session that no value has")
        << quint32(ModelNfc) << returning << Hiding({9}) << Kept(QVector<int>{0, 1, 2, 3});
    // With violationsOnly off, a list that ends up empty is replaced by no list. With it on, as in
    // the rows that expect `none`, the empty list stays.
    QTest::newRow("every session left out: nothing kept, so every value prints")
        << quint32(ModelNfc) << returning << Hiding({3, 4}) << every;

    // Any non-zero flag counts: 1, 4 and 7 keep indexes 1, 2 and 4, whatever the temperatures are.
    const QVector<Logged> alarm{{1, At(5)}, {1, At(9, 1)}, {2, At(1, 4)}, {2, At(4)}, {2, At(30, 7)}};
    QTest::newRow("alarm: the logger's flags")
        << quint32(ModelNfcAlarm) << alarm << Violations() << Kept(QVector<int>{1, 2, 4});
    QTest::newRow("alarm: flags and a session left out")
        << quint32(ModelUsbAlarm) << alarm << Violations({2}) << Kept(QVector<int>{1});
    // A session's first violation may come after values of it without one.
    const QVector<Logged> late{{1, At(9, 1)}, {2, At(5)}, {2, At(9, 1)}};
    QTest::newRow("alarm: the later session left out")
        << quint32(ModelNfcAlarm) << late << Violations({2}) << Kept(QVector<int>{0});
    QTest::newRow("alarm: the earlier session left out")
        << quint32(ModelNfcAlarm) << late << Violations({1}) << Kept(QVector<int>{2});
    // By thresholds, the unflagged 4 degrees at index 3 would count as below 4.5; its absence from
    // the list shows that only the flags decide.
    QTest::newRow("alarm: thresholds on the report tab do not apply")
        << quint32(ModelNfcAlarm) << alarm << Violations({}, 4.5, 5.5) << Kept(QVector<int>{1, 2, 4});
    QTest::newRow("alarm: no value violates, so none prints")
        << quint32(ModelNfcAlarm) << QVector<Logged>{{1, At(5)}, {1, At(6)}} << Violations() << none;
    QTest::newRow("basic: none outside the thresholds, so none prints")
        << quint32(ModelUsb) << QVector<Logged>{{1, At(5)}} << Violations({}, 2.0, 8.0) << none;

    // The masks include the top bit, 0x80, so a test of only the lower bits would lose index 2.
    const QVector<Logged> profile{{1, At(5)}, {1, At(9, 0x05)}, {1, At(-3, 0x80)}, {2, At(4, 0x02)}};
    QTest::newRow("profile: any range of the mask")
        << quint32(ModelNfcProfile) << profile << Violations() << Kept(QVector<int>{1, 2, 3});
    QTest::newRow("profile: a session left out")
        << quint32(ModelUsbProfile) << profile << Violations({2}) << Kept(QVector<int>{1, 2});

    // Thresholds 2.0 and 8.0: a value on a threshold violates it.
    const QVector<Logged> basic{{1, At(2.0)}, {1, At(8.0)}, {1, At(5.0)}, {2, At(1.0)}, {2, At(8.1)}};
    QTest::newRow("basic: the user's thresholds")
        << quint32(ModelNfc) << basic << Violations({}, 2.0, 8.0) << Kept(QVector<int>{0, 1, 3, 4});
    QTest::newRow("basic: thresholds and a session left out")
        << quint32(ModelUsb) << basic << Violations({1}, 2.0, 8.0) << Kept(QVector<int>{3, 4});
    // The flagged 5.0 lies inside 2.0 to 8.0 and is dropped, while the unflagged 9.0 is kept.
    QTest::newRow("basic: the record's violation bits do not count")
        << quint32(ModelNfc) << QVector<Logged>{{1, At(5.0, 7)}, {1, At(9.0)}} << Violations({}, 2.0, 8.0)
        << Kept(QVector<int>{1});

    // A sensor error keeps the number it was recorded with, flagged in the table's text.
    const QVector<Logged> errors{{1, At(20.0, 0, true)}, {1, At(5.0, 0, true)}, {1, At(5.0)}};
    // Of the two sensor errors only 20.0 lies outside the thresholds; 5.0 is dropped just like the
    // good value beside it.
    QTest::newRow("basic: a sensor error is judged by its number")
        << quint32(ModelNfc) << errors << Violations({}, 2.0, 8.0) << Kept(QVector<int>{0});
    QTest::newRow("alarm: a sensor error counts when the logger flagged it")
        << quint32(ModelNfcAlarm) << QVector<Logged>{{1, At(5.0, 0, true)}, {1, At(5.0, 2, true)}}
        << Violations() << Kept(QVector<int>{1});
    // Neither the error nor the extreme number makes a violation here, as the mask is 0.
    QTest::newRow("profile: a sensor error without a range")
        << quint32(ModelNfcProfile) << QVector<Logged>{{1, At(-50.0, 0, true)}} << Violations() << none;
    QTest::newRow("sensor errors left out with their session")
        << quint32(ModelNfc) << QVector<Logged>{{1, At(20.0, 0, true)}, {2, At(20.0, 0, true)}} << Hiding({1})
        << Kept(QVector<int>{1});

    QTest::newRow("empty archive, all values")
        << quint32(ModelNfc) << QVector<Logged>() << ReportFilter() << every;
    QTest::newRow("empty archive, violations")
        << quint32(ModelNfcAlarm) << QVector<Logged>() << Violations({1}) << none;
    // The value of session 1 is not hidden, yet nothing is decoded for this model, so the list is
    // empty and becomes no list, as when every session is hidden.
    QTest::newRow("a model without an archive has no values")
        << quint32(ModelThermometer) << QVector<Logged>{{1, At(5.0)}} << Hiding({2}) << every;
}

void TestReportFilter::keptValues()
{
    QFETCH(quint32, model);
    QFETCH(QVector<Logged>, logged);
    QFETCH(ReportFilter, filter);
    QFETCH(Kept, kept);
    const QVector<ArchiveValue> values = Decoded(model, logged);
    // This compares the whole list; the loop below then asks the filter about each value singly,
    // and is skipped when there is no list.
    QCOMPARE(KeptValues(values, model, filter), kept);
    // The list names exactly the values the filter keeps, in order.
    for (int i = 0; i < values.size() && kept; ++i)
        QCOMPARE(filter.Keeps(values[i], model), kept->contains(i));
}

// The guiless main creates no GUI application, so the test runs without a display.
QTEST_GUILESS_MAIN(TestReportFilter)
#include "tst_reportfilter.moc"
