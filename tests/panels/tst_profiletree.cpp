/*
 * Checks the tree that edits the temperature ranges of a profile logger: its titles and values,
 * edits made through the item delegate, and the setters on its range entries. Each test builds its
 * own ProfileFixture, whose tree works on the range array inside the fixture's record, so a test
 * changes something in the tree and then reads the record. Delegate edits are expected in the
 * record at once, while values given to an entry's setters are checked only after ApplyRanges.
 */
#include "LoggerFixtures.h"
#include "panels/TViolationsProfileTree.h"
#include "resources/Resources.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QTranslator>
#include <QtTest>

#include <cstring>

using namespace VialtoDataStruct;
using Row = TViolationsTreeWidgetItems::Row;

// A profile tree over a profile logger's settings record.
struct ProfileFixture
{
    explicit ProfileFixture(quint8 options = 0)
    {
        // The options are in place before the first ShowRanges, because their extended-range bit
        // decides the limits of the threshold rows.
        state.options = options;
        // Overrides the range at index 2, which the tree titles №3 since titles count from one:
        // once, above 8.0, 30 minutes.
        record.profile.range[2] = ProfileRange{ProfileRangeOnce | ProfileRangeAbove, {}, 8.0f, 30};
        tree.ShowRanges();
    }

    // Edits a value row through the delegate as the user would.
    template <class Editor, class Change> void Edit(int range, Row row, Change change)
    {
        // A range is a top-level row and its values are child rows; column 0 holds the label and
        // column 1 the value.
        const QModelIndex index = tree.model()->index(row, 1, tree.model()->index(range, 0));
        QAbstractItemDelegate *delegate = tree.itemDelegate();
        QStyleOptionViewItem option;
        // The test drives the delegate in the order a view would: create, fill, change, store. The
        // editor is a child of the viewport, but the unique_ptr deletes it first, and a deleted
        // widget leaves its parent by itself.
        std::unique_ptr<QWidget> editor(delegate->createEditor(tree.viewport(), option, index));
        auto *typed = qobject_cast<Editor *>(editor.get());
        // Leaves only Edit when the editor has another type; the calling test is marked failed but
        // runs on to its own checks.
        QVERIFY(typed);
        delegate->setEditorData(typed, index);
        change(typed);
        delegate->setModelData(typed, tree.model(), index);
    }

    QString Title(int range) const { return tree.topLevelItem(range)->text(0); }
    QString Value(int range, Row row) const { return tree.Entry(range)->RowItem(row)->text(1); }

    // The order of these members matters: the tree is built from a pointer to state and from the
    // record's ranges, so both must exist before it and be destroyed after it.
    StateStruct state{};
    SettingsStruct::TSettings record = LoggerFixtures::Settings(ModelNfcProfile);
    TViolationsProfileTree tree{record.profile.range, &state};
};

class TestProfileTree : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { Resources::init(); }
    void showsRangesWithSummaries();
    void onOffSwitchSetsTheDuration_data();
    void onOffSwitchSetsTheDuration();
    void durationZeroSwitchesTheRangeOff();
    void editsReachTheRangeRecord();
    void thresholdLimitsFollowTheExtendedRange_data();
    void thresholdLimitsFollowTheExtendedRange();
    void templateSettersClampAndApply();
    void languageSwitchKeepsTheNumbers();
    void disablingTheTreeDisablesEveryRow();
};

void TestProfileTree::showsRangesWithSummaries()
{
    ProfileFixture f;
    QCOMPARE(f.tree.topLevelItemCount(), ProfileRangeCount);
    QCOMPARE(f.Title(0), QStringLiteral("ДИАПАЗОН №1 [ Разово, Выше порога: 8.0°C, 60мин ]"));
    QCOMPARE(f.Title(1), QStringLiteral("ДИАПАЗОН №2 [ Суммарно, Ниже порога: 2.0°C, 30мин ]"));
    QCOMPARE(f.Title(2), QStringLiteral("ДИАПАЗОН №3 [ Разово, Выше порога: 8.0°C, 30мин ]"));
    // A range that is switched off shows neither kind, threshold nor minutes in its title.
    QCOMPARE(f.Title(7), QStringLiteral("ДИАПАЗОН №8 [ Выключен ]"));
    QCOMPARE(f.Value(7, Row::OnOffRow), QStringLiteral("Выключен"));
    QCOMPARE(f.Value(0, Row::OnOffRow), QStringLiteral("Включен"));
    QCOMPARE(f.Value(0, Row::ThresholdRow), QStringLiteral("8.0"));
    QCOMPARE(f.Value(0, Row::MinutesRow), QStringLiteral("60"));
    // The label carries the limits for options 0, the same pair that the "standard" row of the
    // limits test expects from the spin box.
    QCOMPARE(f.tree.Entry(0)->RowItem(Row::ThresholdRow)->text(0), QStringLiteral("Порог (-25..+55 °C)"));
}

void TestProfileTree::onOffSwitchSetsTheDuration_data()
{
    QTest::addColumn<int>("range");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<int>("duration");
    QTest::newRow("off range switched on") << 7 << true << 1;
    // Checking the box of a range that is already on must not replace its 60 minutes with the 1
    // minute given to a range just switched on.
    QTest::newRow("on range stays as it was") << 0 << true << 60;
    QTest::newRow("on range switched off") << 0 << false << 0;
}

// The switch works through the duration: unchecking stores 0, and checking a range that is off
// stores 1, the shortest duration that counts as on.
void TestProfileTree::onOffSwitchSetsTheDuration()
{
    QFETCH(int, range);
    QFETCH(bool, checked);
    QFETCH(int, duration);
    ProfileFixture f;
    f.Edit<QCheckBox>(range, Row::OnOffRow, [&](QCheckBox *box) { box->setChecked(checked); });
    QCOMPARE(f.record.profile.range[range].duration, duration);
    // The edit was made in the on/off row, so this shows that the minutes row is refreshed along
    // with the record.
    QCOMPARE(f.Value(range, Row::MinutesRow), QString::number(duration));
    QCOMPARE(f.Value(range, Row::OnOffRow),
             duration ? QStringLiteral("Включен") : QStringLiteral("Выключен"));
}

// The opposite direction of the switch: 0 typed as minutes has to turn the on/off row and the
// title to "off".
void TestProfileTree::durationZeroSwitchesTheRangeOff()
{
    ProfileFixture f;
    f.Edit<QSpinBox>(1, Row::MinutesRow, [](QSpinBox *spin) { spin->setValue(0); });
    QCOMPARE(f.Value(1, Row::OnOffRow), QStringLiteral("Выключен"));
    QCOMPARE(f.Title(1), QStringLiteral("ДИАПАЗОН №2 [ Выключен ]"));
    QCOMPARE(f.record.profile.range[1].duration, 0);
}

void TestProfileTree::editsReachTheRangeRecord()
{
    ProfileFixture f;
    f.record.profile.range[1].flags |= 0x80; // a bit this program does not know
    // Range 1 starts as total and below, so index 1 in both lists turns on the two flags that were
    // clear.
    f.Edit<QComboBox>(1, Row::OnceRow, [](QComboBox *combo) { combo->setCurrentIndex(1); });
    f.Edit<QComboBox>(1, Row::SideRow, [](QComboBox *combo) { combo->setCurrentIndex(1); });
    f.Edit<QDoubleSpinBox>(1, Row::ThresholdRow, [](QDoubleSpinBox *spin) { spin->setValue(-12.3); });
    // An edit may touch only its own flag bit, so the unknown 0x80 has to survive both list edits.
    QCOMPARE(f.record.profile.range[1].flags, quint8(0x80 | ProfileRangeOnce | ProfileRangeAbove));
    QCOMPARE(f.record.profile.range[1].threshold, -12.3f);
    QCOMPARE(f.Title(1), QStringLiteral("ДИАПАЗОН №2 [ Разово, Выше порога: -12.3°C, 30мин ]"));

    // Labels and values of other columns get no editor.
    const QModelIndex label = f.tree.model()->index(0, 0, f.tree.model()->index(1, 0));
    QStyleOptionViewItem option;
    QVERIFY(!f.tree.itemDelegate()->createEditor(f.tree.viewport(), option, label));
    // Without a parent index this is the title row of range 1 itself, not a value row under it.
    QVERIFY(!f.tree.itemDelegate()->createEditor(f.tree.viewport(), option, f.tree.model()->index(1, 1)));
}

void TestProfileTree::thresholdLimitsFollowTheExtendedRange_data()
{
    QTest::addColumn<quint8>("options");
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::newRow("standard") << quint8(0) << -25.0 << 55.0;
    QTest::newRow("extended") << OptionExtendedRange << -40.0 << 120.0;
}

void TestProfileTree::thresholdLimitsFollowTheExtendedRange()
{
    QFETCH(quint8, options);
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    ProfileFixture f(options);
    f.Edit<QDoubleSpinBox>(0, Row::ThresholdRow, [&](QDoubleSpinBox *spin) {
        QCOMPARE(spin->minimum(), minimum);
        QCOMPARE(spin->maximum(), maximum);
        // Far below either minimum, so the spin box limits it to -25 or -40, and that limit is
        // what must be stored.
        spin->setValue(-100);
    });
    QCOMPARE(double(f.record.profile.range[0].threshold), minimum);
}

// Out-of-range values given to the setters are brought to the nearest limit: 300.0 becomes 55.0,
// 99999 minutes become 3000, and -5 becomes 0. For the once setting, 5 counts as set.
void TestProfileTree::templateSettersClampAndApply()
{
    ProfileFixture f;
    TViolationsTreeWidgetItems *entry = f.tree.Entry(4);
    entry->SetThreshold(300.0);
    entry->SetDuration(99999);
    entry->SetOnce(5);
    entry->SetAbove(0);
    f.tree.ApplyRanges();
    // A reference into the record, so the last check sees what the second ApplyRanges stored.
    const ProfileRange &range = f.record.profile.range[4];
    QCOMPARE(range.threshold, 55.0f);
    QCOMPARE(range.duration, 3000);
    QCOMPARE(range.flags, ProfileRangeOnce);
    entry->SetDuration(-5);
    f.tree.ApplyRanges();
    QCOMPARE(range.duration, 0);
}

void TestProfileTree::languageSwitchKeepsTheNumbers()
{
    ProfileFixture f;
    const QByteArray before = LoggerFixtures::Bytes(f.record);
    QTranslator english;
    QVERIFY(english.load(QStringLiteral(":/translations/TevrokVialto_en.qm")));
    QCoreApplication::installTranslator(&english);
    f.tree.Retranslate();
    // The translator can go once Retranslate has run, because the rows keep the texts they were
    // given.
    QCoreApplication::removeTranslator(&english);
    QCOMPARE(f.Value(0, Row::OnceRow), QStringLiteral("Once"));
    QCOMPARE(f.Value(0, Row::SideRow), QStringLiteral("Above the threshold"));
    QCOMPARE(f.Value(0, Row::OnOffRow), QStringLiteral("Switched on"));
    QCOMPARE(f.Title(0), QStringLiteral("RANGE No1"));
    // Writes the rows back while they show English. Equal bytes mean that no value is derived from
    // the wording of a row.
    f.tree.ApplyRanges();
    QCOMPARE(LoggerFixtures::Bytes(f.record), before);
}

void TestProfileTree::disablingTheTreeDisablesEveryRow()
{
    ProfileFixture f;
    f.tree.setEnabled(false);
    // Looks at the row's own flags, since disabling the widget does not by itself show that its
    // items were changed.
    QVERIFY(!(f.tree.Entry(0)->RowItem(Row::ThresholdRow)->flags() & Qt::ItemIsEnabled));
    f.tree.setEnabled(true);
    QVERIFY(f.tree.Entry(0)->RowItem(Row::ThresholdRow)->flags() & Qt::ItemIsEnabled);
    QVERIFY(f.tree.Entry(0)->flags() & Qt::ItemIsEditable);
}

// Supplies main with a QApplication, which the widgets need. The .moc file is included below
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestProfileTree)
#include "tst_profiletree.moc"
