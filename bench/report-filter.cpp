// The report filter (values with violations only, one session unchecked)
// over a full ARCHIVE.BIN of an alarm logger, against copying the same rows
// between two bare QStandardItemModels; also how often the filter lets the
// event loop run (it should only when its progress value changes).
//
//   build/bench/report-filter

#include "BenchWorkspace.h"
#include "FullArchive.h"
#include "model/ModelCodes.h"

#include "data/ArcView.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include <cstdio>

namespace {
constexpr quint32 Model = ModelUsbAlarm;
constexpr int UncheckedEntry = 3;

// The full model's cells as a bare model (texts only).
void CopyTexts(const QStandardItemModel &from, QStandardItemModel &to)
{
    for (int row = 0; row < from.rowCount(); ++row) {
        QList<QStandardItem *> items;
        for (int column = 0; column < from.columnCount(); ++column)
            items << new QStandardItem(from.item(row, column)->text());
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
    // Values with violations first, then one session left out: the pass timed.
    w.data.findChild<QRadioButton *>("violationsRadio")->setChecked(true);
    QListWidgetItem *entry = w.data.findChild<QListWidget *>("sessionList")->item(UncheckedEntry);
    const quint32 hiddenSession = entry->text().section(' ', -1).toUInt();

    int eventRounds = 0;
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake,
                     [&eventRounds] { ++eventRounds; });
    QElapsedTimer timer;
    timer.start();
    entry->setCheckState(Qt::Unchecked);
    const qint64 ms = timer.elapsed();
    const int filterRounds = eventRounds;
    const QStandardItemModel *full = w.data.ArchiveView()->Table()->FullModel();
    const int kept = w.data.ArchiveView()->Table()->FilteredModel()->rowCount();

    // The same rows copied between bare models.
    QStandardItemModel source;
    CopyTexts(*full, source);
    QStandardItemModel target;
    timer.restart();
    for (int row = 0; row < source.rowCount(); ++row) {
        if (source.item(row, 3)->text() != "Да" || source.item(row, 0)->text().toUInt() == hiddenSession)
            continue;
        QList<QStandardItem *> items;
        for (int column = 0; column < source.columnCount(); ++column)
            items << source.item(row, column)->clone();
        target.appendRow(items);
    }
    const qint64 bareMs = timer.elapsed();

    printf("rows: %d, kept: %d (bare copy kept %d), session %u unchecked\n", full->rowCount(), kept,
           target.rowCount(), hiddenSession);
    printf("time: filter %lld ms, bare copy %lld ms, ratio %.2f (target <= 3)\n", ms, bareMs,
           double(ms) / qMax<qint64>(1, bareMs));
    printf("event loop rounds during the filter: %d (progress changes at most about 100)\n", filterRounds);
    return 0;
}
