// The report filter (values with violations only, one session unchecked)
// over a full ARCHIVE.BIN of an alarm logger: the time from unchecking the
// session's entry on the report tab to the report's choice (and the chart)
// being ready, against a bare loop that picks the same values from the same
// decoded list. The value list itself is picked when a report is made.
// The filter decides from the decoded values and keeps their indices, so the
// bare version of its work is that loop, not a copy of table cells; the
// copy of the same rows between two bare QStandardItemModels (what the
// filter used to do) is printed too. Also how often the filter lets the
// event loop run (it has no reason to).
//
//   build/bench/report-filter

#include "BenchWorkspace.h"
#include "FullArchive.h"
#include "model/ModelCodes.h"

#include "data/ArcView.h"
#include "data/ReportOptions.h"
#include "session/ReportFilter.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {
constexpr quint32 Model = ModelUsbAlarm;
constexpr int UncheckedEntry = 3;
constexpr int Runs = 21;

// The median of a few runs in microseconds, each after its untimed preparation:
// one run takes well under a millisecond.
template <class Prepare, class Run> double MedianMicroseconds(Prepare prepare, Run run)
{
    QVector<qint64> times;
    for (int i = 0; i < Runs; ++i) {
        prepare();
        QElapsedTimer timer;
        timer.start();
        run();
        times << timer.nsecsElapsed();
    }
    std::sort(times.begin(), times.end());
    return times[Runs / 2] / 1000.0;
}

// The table's cells as a bare model (texts only).
void CopyTexts(const QAbstractItemModel &from, QStandardItemModel &to)
{
    for (int row = 0; row < from.rowCount(); ++row) {
        QList<QStandardItem *> items;
        for (int column = 0; column < from.columnCount(); ++column)
            items << new QStandardItem(from.index(row, column).data().toString());
        to.appendRow(items);
    }
}
} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QTemporaryDir directory;
    BenchWorkspace w;
    if (!w.LoadUsbArchive(FullArchive::Write(directory.path(), Model))) {
        fprintf(stderr, "report-filter: cannot read the archive\n");
        return 1;
    }
    w.data.show();
    QApplication::processEvents();
    // Values with violations first, then one session left out: the pass timed.
    w.data.findChild<QRadioButton *>("violationsRadio")->setChecked(true);
    QListWidgetItem *entry = w.data.findChild<QListWidget *>("sessionList")->item(UncheckedEntry);
    const quint32 hiddenSession = entry->text().section(' ', -1).toUInt();

    int eventRounds = 0;
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake,
                     [&eventRounds] { ++eventRounds; });
    int filterRounds = 0;
    const double filterUs = MedianMicroseconds([&] { entry->setCheckState(Qt::Checked); },
                                               [&] {
                                                   const int before = eventRounds;
                                                   entry->setCheckState(Qt::Unchecked);
                                                   filterRounds =
                                                       std::max(filterRounds, eventRounds - before);
                                               });
    const ArcView *view = w.data.ArchiveView();
    const std::optional<QVector<int>> keptRows =
        KeptValues(view->Values(), Model, w.data.Options()->Filter());
    const int kept = keptRows ? keptRows->size() : view->ShownValuesCount();

    const QVector<ArchiveValue> &values = view->Values();
    QVector<int> bareKept;
    const double bareUs =
        MedianMicroseconds([&] { bareKept = QVector<int>(); },
                           [&] {
                               for (int i = 0; i < values.size(); ++i)
                                   if (values[i].violation && values[i].session != hiddenSession)
                                       bareKept.append(i);
                           });

    QStandardItemModel source;
    CopyTexts(*view->Table()->FullModel(), source);
    QStandardItemModel target;
    QElapsedTimer timer;
    timer.start();
    for (int row = 0; row < source.rowCount(); ++row) {
        if (source.item(row, 3)->text() != "Да" || source.item(row, 0)->text().toUInt() == hiddenSession)
            continue;
        QList<QStandardItem *> items;
        for (int column = 0; column < source.columnCount(); ++column)
            items << source.item(row, column)->clone();
        target.appendRow(items);
    }
    const double copyUs = timer.nsecsElapsed() / 1000.0;

    printf("rows: %d, kept: %d (bare loop kept %d, bare copy kept %d), session %u unchecked\n",
           view->ShownValuesCount(), kept, bareKept.size(), target.rowCount(), hiddenSession);
    printf("time: filter %.0f us, bare loop %.0f us, ratio %.2f (target <= 3)\n", filterUs, bareUs,
           filterUs / std::max(1.0, bareUs));
    printf("      bare copy of the same rows between item models %.0f us, filter / copy %.3f\n", copyUs,
           filterUs / std::max(1.0, copyUs));
    printf("event loop rounds during the filter: %d\n", filterRounds);
    return 0;
}
