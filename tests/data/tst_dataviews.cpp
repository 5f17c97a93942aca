// The progress ring, the archive table and the statistics tree on images
// built from the documented layouts.

#include "LoggerFixtures.h"

#include "data/ArcView.h"
#include "data/QRoundProgressBar.h"
#include "data/TStatViewTree.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QStandardPaths>
#include <QTreeWidget>
#include <QtTest>

#include <memory>
#include <numeric>
#include <tuple>

using namespace VialtoDataStruct;
using namespace LoggerFixtures;

namespace {
// Every expected time in the tests is counted from here: the second record of a block with a
// 10-minute interval reads 12:10, and T + 3600 reads 13:00.
constexpr DeviceTime T = 1709294400; // 2024-03-01 12:00

// Tests dereference the result inside the ShowArchive call, so the image dies at the end of that
// statement and later checks see only what the view kept for itself. Blocks are stored by index
// without a bounds check, so a test must not pass more than the array holds.
std::unique_ptr<ArcStruct> Image(const QVector<ArcBlock> &blocks)
{
    auto image = std::make_unique<ArcStruct>();
    for (int i = 0; i < blocks.size(); ++i)
        image->blocks[i] = blocks[i];
    image->count = blocks.size();
    return image;
}

// The list is as long as the model's column count, so comparing it with an expected row also
// checks how many columns the device model gets: three for the basic one, four for the alarm and
// profile ones.
QStringList RowTexts(const QAbstractItemModel *model, int row)
{
    QStringList texts;
    for (int column = 0; column < model->columnCount(); ++column)
        texts << model->index(row, column).data().toString();
    return texts;
}

// The session buttons the tree announced, in order.
struct Announcements : QObject
{
    // Construct it before ShowArchive: the buttons are announced while the tree is being filled,
    // and earlier announcements would be missed.
    explicit Announcements(TStatViewTree &tree)
    {
        // Passing this as the context ends the connection when the recorder is destroyed, so the
        // lambda cannot write to a dead list.
        connect(&tree, &TStatViewTree::DownloadButtonCreated, this,
                [this](QModelIndex, QPushButton *, uint32_t session, uint32_t) { sessions << session; });
    }
    QList<uint32_t> sessions;
};
} // namespace

// QTest::addColumn and QFETCH carry the records through QVariant, which needs both types declared
// as metatypes.
Q_DECLARE_METATYPE(Record)
Q_DECLARE_METATYPE(QVector<Record>)

class TestDataViews : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this slot before the others, so QStandardPaths already points to its test
    // locations when the first view is created.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void tableColumnsFillTheView();
    void archiveSplitIsRemembered();
    void ringRangeAndValue();
    void ringLabel_data();
    void ringLabel();
    void ringArc();

    void tableRows_data();
    void tableRows();
    void tableSkipsUnusableBlocks();
    void tableShowsEveryValue();

    void treeSessions();
    void treeViolations();
    void treeButtonsBelongToTheirSession();
};

void TestDataViews::ringRangeAndValue()
{
    QRoundProgressBar ring;
    // The bounds are given in reverse and are expected to come back sorted.
    ring.setRange(100, 0);
    QCOMPARE(ring.minimum(), 0.0);
    QCOMPARE(ring.maximum(), 100.0);
    ring.setValue(150);
    QCOMPARE(ring.value(), 100.0);
    ring.setValue(-5);
    QCOMPARE(ring.value(), 0.0);
    ring.setValue(40);
    // The stored 40 lies below the new minimum, so it is raised to 50.
    ring.setRange(50, 80); // the value follows into the new range
    QCOMPARE(ring.value(), 50.0);
    // A negative count is not taken over; the getter still answers 1.
    ring.setLabelDecimals(-1);
    QCOMPARE(ring.labelDecimals(), 1);
}

void TestDataViews::ringLabel_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("label");
    QTest::newRow("percent") << "%p%" << 0 << 0.0 << 100.0 << 42.0 << "42%";
    // The percentage is measured from the minimum: (75 - 50) / (150 - 50) = 25%.
    QTest::newRow("percent of an offset range") << "%p%" << 0 << 50.0 << 150.0 << 75.0 << "25%";
    // %m counts both ends of the range, 9 - 0 + 1 = 10, and takes the same number of decimals as
    // %v.
    QTest::newRow("value and span") << "%v of %m" << 1 << 0.0 << 9.0 << 3.0 << "3.0 of 10.0";
    // Minimum and maximum coincide, so there is no span to divide by and the label falls back to
    // 0%.
    QTest::newRow("zero-width range") << "%p%" << 0 << 5.0 << 5.0 << 5.0 << "0%";
}

// formatLabel is protected: a subclass reads it.
struct LabelReader : QRoundProgressBar
{
    QString Label() { return formatLabel(value()); }
};

void TestDataViews::ringLabel()
{
    QFETCH(QString, format);
    QFETCH(int, decimals);
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    QFETCH(double, value);
    LabelReader ring;
    ring.setLabelFormat(format);
    ring.setLabelDecimals(decimals);
    // The range goes before the value, because setValue clamps to the range in force at that
    // moment.
    ring.setRange(minimum, maximum);
    ring.setValue(value);
    // QTEST compares with the "label" column of the current data row, which is why that column is
    // not fetched above.
    QTEST(ring.Label(), "label");
}

void TestDataViews::ringArc()
{
    // A point on the ring just clockwise of the zero angle (left, 180 degrees):
    // the Shadow colour without an arc, the arc's colour with one.
    QRoundProgressBar ring;
    QPalette p = ring.palette();
    // Two clearly different colours let a single pixel tell the bare ring from the arc.
    p.setColor(QPalette::Shadow, Qt::black);
    p.setColor(QPalette::Highlight, Qt::red);
    ring.setPalette(p);
    ring.setZeroAngle(180);
    ring.resize(100, 100);
    // The centre is (50, 50), so this point lies 38 px left and 10 px up: about 39 px out and 15
    // degrees clockwise from the left. The arc for 30 has to sweep further than that to cover it.
    const QPoint onRing(12, 40);
    ring.setValue(0.0);
    QCOMPARE(ring.grab().toImage().pixelColor(onRing), QColor(Qt::black));
    ring.setValue(30.0);
    QCOMPARE(ring.grab().toImage().pixelColor(onRing), QColor(Qt::red));
    // The value 30 is clamped to 7, which is both minimum and maximum; the fraction has to be 0,
    // not a full ring.
    ring.setRange(7, 7); // zero width: nothing drawn, nothing divided by zero
    QCOMPARE(ring.fraction(), 0.0);
    QCOMPARE(ring.grab().toImage().pixelColor(onRing), QColor(Qt::black));
}

void TestDataViews::tableRows_data()
{
    QTest::addColumn<quint32>("model");
    QTest::addColumn<QVector<Record>>("records");
    QTest::addColumn<QList<QStringList>>("rows");
    // Raw values map to degrees as (raw - 500) / 10, so 700 gives 20.0. The trailing spaces in the
    // temperature texts are part of the expected output.
    QTest::newRow("alarm model, violation bits")
        << quint32(ModelNfcAlarm) << QVector<Record>{{700}, {700, false, false, 1}}
        << QList<QStringList>{{"5", "01.03.2024 12:00", "20.0  ", "Нет"},
                              {"5", "01.03.2024 12:10", "20.0  ", "Да"}};
    // The second field of a record yields the error text and the third the low-charge text. 945
    // gives 44.5, and the basic model has no fourth column.
    QTest::newRow("basic model, flags")
        << quint32(ModelUsb) << QVector<Record>{{700, true}, {945, false, true}}
        << QList<QStringList>{{"5", "01.03.2024 12:00", "20.0 ошибка "},
                              {"5", "01.03.2024 12:10", "44.5  низкий заряд"}};
    // Each set bit of the mask names a range counted from one: 0x05 has bits 0 and 2, hence "1 3".
    // An empty mask reads "Нет", and raw 0 gives -50.0.
    QTest::newRow("profile model, range mask")
        << quint32(ModelNfcProfile) << QVector<Record>{{700, false, false, 0x05}, {0, true}}
        << QList<QStringList>{{"5", "01.03.2024 12:00", "20.0 ", "1 3     "},
                              {"5", "01.03.2024 12:10", "-50.0 ошибка", "Нет"}};
}

void TestDataViews::tableRows()
{
    QFETCH(quint32, model);
    QFETCH(QVector<Record>, records);
    QFETCH(QList<QStringList>, rows);
    ArcView view;
    // Attached before the archive is loaded, so the tester also watches the model while it is
    // being filled and reports broken model rules as test failures.
    QAbstractItemModelTester tester(view.Table()->FullModel());
    QVERIFY(view.ShowArchive(*Image({DataBlock(model, 5, T, 10, records)}), model, 0));
    QCOMPARE(view.Values().size(), rows.size());
    // FullModel is read rather than the model the table currently shows, so the check does not
    // depend on the display mode.
    for (int row = 0; row < rows.size(); ++row)
        QCOMPARE(RowTexts(view.Table()->FullModel(), row), rows[row]);
    QCOMPARE(view.Table()->FullModel()->headerData(0, Qt::Horizontal).toString(), QString("Сессия"));
    // The flagged values keep their numbers as data.
    QCOMPARE(view.Table()->FullModel()->index(1, ArcColumn::Temperature).data(ArcValueRole).toDouble(),
             RawToCelsius(records[1].raw));
}

void TestDataViews::tableSkipsUnusableBlocks()
{
    ArcView view;
    ArcBlock tooMany = DataBlock(ModelNfc, 1, T, 10, 3);
    // One more than the 123 records that tableShowsEveryValue loads successfully from one block.
    tooMany.recordCount = 124;
    // Sealing has to follow the change of the count, so that it covers the altered block.
    Seal(tooMany);
    // Neither block gives a value: one holds statistics, the other claims too many records. With
    // nothing usable ShowArchive returns false and the table stays empty.
    QVERIFY(!view.ShowArchive(*Image({StatisticsBlock(1), tooMany}), ModelNfc, 0));
    QVERIFY(view.Values().isEmpty());
    QCOMPARE(view.Table()->model()->rowCount(), 0);
    // The block itself is good, but it was written for another model than the one asked for, so it
    // is not shown.
    QVERIFY(!view.ShowArchive(*Image({DataBlock(ModelNfc, 1, T, 10, 3)}), ModelThermometer, 0));
    QVERIFY(view.Values().isEmpty());
}

void TestDataViews::tableShowsEveryValue()
{
    ArcView view;
    view.ShowArchive(*Image({DataBlock(ModelNfc, 1, T, 10, 123), DataBlock(ModelNfc, 2, T + 86400, 5, 121)}),
                     ModelNfc, 0);
    // 123 + 121 values: both blocks are joined into one table.
    QCOMPARE(view.Values().size(), 244);
    QCOMPARE(view.Table()->model()->rowCount(), 244);
    // The second block has 121 records at 5-minute steps, so its last one is 120 * 300 s, ten
    // hours, after the block's start.
    QCOMPARE(view.Values().last().time, DeviceTime(T + 86400 + 120 * 300));
    // The newest value is current: the table opens at the end.
    QCOMPARE(view.Table()->currentIndex().row(), 243);
    view.Clear();
    QVERIFY(view.Values().isEmpty());
    QCOMPARE(view.Table()->model()->rowCount(), 0);
}

void TestDataViews::treeSessions()
{
    TStatViewTree view;
    Statistics recording;
    // This session has no number of its own in the block; the tree shows the 9 passed to
    // ShowArchive with a note that recording goes on.
    recording.session = SessionInProgress;
    // With closed at 0 the end row keeps its time but adds that the session is not closed.
    recording.closed = 0;
    recording.sessionStart = T;
    recording.sessionEnd = T + 3600;
    Statistics closed;
    closed.session = 1234;
    closed.valuesCount = 61;
    closed.tMin = -20;
    closed.tMax = 23.5;
    closed.tAvg = 123.25;
    closed.mkt = 4.44f;
    // Four blocks give three sessions, because the data block is passed over. The tree keeps the
    // order of the blocks.
    QVERIFY(view.ShowArchive(*Image({StatisticsBlock(7), DataBlock(ModelNfc, 7, T, 10, 3),
                                     StatisticsBlock(closed), StatisticsBlock(recording)}),
                             ModelNfc, 9));
    QCOMPARE(view.SessionCount(), 3);
    // Session numbers are padded to three characters, and longer ones are not cut.
    QCOMPARE(view.Session(0)->text(1), QString("  7"));
    QCOMPARE(view.Session(1)->text(1), QString("1234"));
    QCOMPARE(view.Session(2)->text(1), QString("  9 (идёт запись)"));
    const TStatViewTreeWidgetItems *s = view.Session(1);
    QCOMPARE(s->valuesRow->text(1), QString("61"));
    // Temperatures are padded to five characters with one decimal, so -20.0, 23.5 and 123.3 line
    // up.
    QCOMPARE(s->tMinRow->text(1), QString("-20.0°C"));
    QCOMPARE(s->tMaxRow->text(1), QString(" 23.5°C"));
    QCOMPARE(s->tAvgRow->text(1), QString("123.3°C"));
    QCOMPARE(s->mktRow->text(1), QString("  4.4°C"));
    QVERIFY(s->violationsRow->isHidden()); // a basic model has no violations
    QCOMPARE(view.Session(2)->endRow->text(1), QString("01.03.2024 13:00 (сессия не закрыта)"));

    // An image without statistics is refused, and the three sessions shown before are removed as
    // well. The pointer s must not be used past this call.
    QVERIFY(!view.ShowArchive(*Image({DataBlock(ModelNfc, 7, T, 10, 3)}), ModelNfc, 9));
    QCOMPARE(view.SessionCount(), 0);
}

void TestDataViews::treeViolations()
{
    TStatViewTree view;
    Statistics flagged;
    // On the alarm model this flag alone decides the answer: 0 reads "Нет", and the row stays
    // visible without range items.
    flagged.violationFlag = 0;
    view.ShowArchive(*Image({StatisticsBlock(flagged)}), ModelNfcAlarm, 0);
    QCOMPARE(view.Session(0)->violationsRow->text(0), QString("Нарушения"));
    QCOMPARE(view.Session(0)->violationsRow->text(1), QString("Нет"));
    QVERIFY(!view.Session(0)->violationsRow->isHidden());
    QVERIFY(view.Session(0)->rangeItems[0]->isHidden());

    // Entry i starts i minutes after T, lasts 30 + i minutes and belongs to range i % 8. The last
    // one, i = 9, therefore reads 12:09, 39 minutes and, counted from one, №2.
    Statistics profile;
    for (int i = 0; i < 10; ++i)
        profile.violations << Violation(T + 60 * i, 30 + i, i % 8);
    // The count exceeds the ten stored entries; only those ten may appear.
    profile.violationCount = 12;
    view.ShowArchive(*Image({StatisticsBlock(profile)}), ModelNfcProfile, 0);
    const TStatViewTreeWidgetItems *s = view.Session(0);
    QCOMPARE(s->violationsRow->text(1), QString("Да"));
    // Range items without an entry are hidden rather than missing, so the visible ones are
    // counted.
    int shown = 0;
    for (const auto *range : s->rangeItems)
        shown += !range->isHidden();
    QCOMPARE(shown, 10);
    QCOMPARE(s->rangeItems[9]->text(1), QString("№2"));
    QCOMPARE(s->rangeItems[9]->dateRow->text(1), QString("01.03.2024 12:09"));
    QCOMPARE(s->rangeItems[9]->durationRow->text(1), QString("39 мин."));

    // Without violations the heading itself changes to "Нарушений", and the range items stay
    // hidden.
    Statistics none;
    view.ShowArchive(*Image({StatisticsBlock(none)}), ModelNfcProfile, 0);
    QCOMPARE(view.Session(0)->violationsRow->text(0), QString("Нарушений"));
    QVERIFY(view.Session(0)->rangeItems[0]->isHidden());
}

void TestDataViews::treeButtonsBelongToTheirSession()
{
    TStatViewTree view;
    Announcements announced(view);
    Statistics recording;
    recording.session = SessionInProgress;
    view.ShowArchive(*Image({StatisticsBlock(3), StatisticsBlock(5), StatisticsBlock(recording)}), ModelNfc,
                     6);
    // The running session is announced as 0, not as the 6 given as the current session number.
    QCOMPARE(announced.sessions, (QList<uint32_t>{3, 5, 0}));
    QVERIFY(qobject_cast<QPushButton *>(view.Tree()->itemWidget(view.Session(0)->downloadRow, 0)));

    // An editor made again later (the view re-creates editors as it likes) still
    // stands for its own session, not for the last one in the tree.
    announced.sessions.clear();
    // Closing and reopening makes the delegate build a new editor. If it used the last session
    // filled in, 0 would be announced here instead of 3.
    view.Tree()->closePersistentEditor(view.Session(0)->downloadRow, 0);
    view.Tree()->openPersistentEditor(view.Session(0)->downloadRow, 0);
    QCOMPARE(announced.sessions, QList<uint32_t>{3});

    // No other row gets a button, even the ninth row of a range item's parent.
    view.Tree()->openPersistentEditor(view.Session(0)->startRow, 0);
    view.Tree()->openPersistentEditor(view.Session(1), 0);
    // The list still holds the 3 from the reopened button, so an unchanged list proves that the
    // two calls above announced nothing.
    QCOMPARE(announced.sessions, QList<uint32_t>{3});
}

void TestDataViews::tableColumnsFillTheView()
{
    ArcView view;
    QVERIFY(view.ShowArchive(*Image({DataBlock(ModelNfcAlarm, 1, T, 10, 5)}), ModelNfcAlarm, 0));
    view.Table()->ShowFullModel(ModelNfcAlarm);
    view.resize(1200, 700);
    view.show();
    // Column widths are only meaningful once the window is laid out, so the test waits until it is
    // on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    ArcViewTable *table = view.Table();
    // The model is asked on each call, so the same lambda measures the columns before and after
    // the resize.
    const auto widths = [table] {
        QList<int> list;
        for (int column = 0; column < table->model()->columnCount(); ++column)
            list << table->columnWidth(column);
        return list;
    };
    const QList<int> wide = widths();
    // The columns take up exactly the viewport, with neither a gap nor a scroll range.
    QCOMPARE(std::accumulate(wide.begin(), wide.end(), 0), table->viewport()->width());
    // Narrower than the columns need: none shrinks below what its texts need.
    view.resize(300, 700);
    // The new size may arrive through the event loop, so the check is retried until the viewport
    // has narrowed.
    QTRY_VERIFY(table->viewport()->width() < 300);
    const QList<int> narrow = widths();
    // The columns are now wider in total than the viewport, which means they stopped shrinking at
    // their limit.
    QVERIFY2(std::accumulate(narrow.begin(), narrow.end(), 0) > table->viewport()->width(),
             qPrintable(QString::number(table->viewport()->width())));
    for (int column = 0; column < narrow.size(); ++column)
        QVERIFY(narrow[column] <= wide[column] &&
                narrow[column] >= table->horizontalHeader()->sectionSizeHint(column));
}

void TestDataViews::archiveSplitIsRemembered()
{
    // Declared outside the block so that the sizes outlive the first view. That view is destroyed
    // before the second is built, so only saved settings can carry the split over.
    QList<int> moved;
    {
        ArcView view;
        view.resize(800, 600);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        auto *splitter = view.findChild<QSplitter *>("arcSplitter");
        const QList<int> halves = splitter->sizes();
        // An odd height cannot be halved evenly, so one pixel of difference is allowed.
        QVERIFY2(qAbs(halves[0] - halves[1]) <= 1,
                 qPrintable(QString("%1 %2").arg(halves[0]).arg(halves[1])));
        // The user drags the handle 150 px up.
        QSplitterHandle *handle = splitter->handle(1);
        // Both points are in the handle's own coordinates, where moving up means a smaller y.
        const QPoint from(handle->width() / 2, handle->height() / 2), to = from - QPoint(0, 150);
        // The last item is the button state after the event: held during press and move, none on
        // release.
        for (const auto &[type, at, buttons] :
             {std::tuple{QEvent::MouseButtonPress, from, Qt::MouseButtons(Qt::LeftButton)},
              std::tuple{QEvent::MouseMove, to, Qt::MouseButtons(Qt::LeftButton)},
              std::tuple{QEvent::MouseButtonRelease, to, Qt::MouseButtons(Qt::NoButton)}}) {
            // A move reports no button as its cause, while press and release name the left one.
            QMouseEvent event(type, at, handle->mapToGlobal(at),
                              type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                              Qt::NoModifier);
            // sendEvent delivers at once, so the sizes can be read right after the loop.
            QApplication::sendEvent(handle, &event);
        }
        moved = splitter->sizes();
        // The threshold is below the 150 px dragged, which leaves room for the splitter's own
        // limits and rounding.
        QVERIFY2(moved[0] < halves[0] - 100, qPrintable(QString::number(moved[0])));
    }
    ArcView again;
    // The same window size as before is needed, since the sizes are compared pixel by pixel.
    again.resize(800, 600);
    again.show();
    QVERIFY(QTest::qWaitForWindowExposed(&again));
    QCOMPARE(again.findChild<QSplitter *>("arcSplitter")->sizes(), moved);
    // The saved split is removed so that the next run again starts from equal halves.
    QSettings(QStringLiteral("tevrok-vialto"), QStringLiteral("window")).remove("archive/split");
}

// QTEST_MAIN creates the QApplication the widgets need. The moc output is included below because
// the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestDataViews)
#include "tst_dataviews.moc"
