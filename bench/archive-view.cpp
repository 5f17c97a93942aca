// A full ARCHIVE.BIN (514 blocks, about 62,000 values) from file to archive
// table, statistics tree and session list shown, against building a bare
// QStandardItemModel with the same cells; time and peak memory of each, and
// their ratios. The bare model is built in a child process (this program with
// --bare), so that each peak is measured from a clean start.
//
//   build/bench/archive-view

#include "BenchWorkspace.h"
#include "FullArchive.h"
#include "model/ModelCodes.h"

#include "data/ArcView.h"
#include "data/TStatViewTree.h"
#include "model/ArchiveValues.h"
#include "model/LoggerFile.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QProcess>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {
constexpr quint32 Model = ModelUsb;

// The cells of the archive table as texts, for the bare model.
QVector<QStringList> CellTexts()
{
    auto image = std::make_unique<VialtoDataStruct::ArcStruct>();
    LoadArchiveBlockArea(FullArchive::Bytes(Model).mid(512), *image);
    image->count = ArcBlocksMax;
    QVector<QStringList> rows;
    for (const ArchiveValue &v : ArchiveValues(*image, Model))
        rows << QStringList{QString::number(v.session), DeviceTimeText(v.time),
                            QStringLiteral("%1  ").arg(v.celsius, 0, 'f', 1)};
    return rows;
}

int Bare()
{
    const QVector<QStringList> rows = CellTexts();
    const qint64 resident = FullArchive::ResidentKiB();
    QElapsedTimer timer;
    timer.start();
    QStandardItemModel model;
    for (const QStringList &row : rows) {
        QList<QStandardItem *> items;
        for (const QString &text : row)
            items << new QStandardItem(text);
        model.appendRow(items);
    }
    printf("%lld %lld %d\n", timer.elapsed(), FullArchive::PeakKiB() - resident, model.rowCount());
    return 0;
}
} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (application.arguments().contains("--bare"))
        return Bare();

    QProcess bare;
    bare.start(application.applicationFilePath(), {"--bare"});
    if (!bare.waitForFinished(120000) || bare.exitCode() != 0) {
        fprintf(stderr, "archive-view: the bare model's run failed\n");
        return 1;
    }
    const QList<QByteArray> bareFigures = bare.readAllStandardOutput().trimmed().split(' ');

    QTemporaryDir directory;
    const QString path = FullArchive::Write(directory.path(), Model);
    BenchWorkspace w;
    const qint64 resident = FullArchive::ResidentKiB();
    QElapsedTimer timer;
    timer.start();
    if (!w.LoadUsbArchive(path)) {
        fprintf(stderr, "archive-view: cannot read %s\n", qPrintable(path));
        return 1;
    }
    w.data.resize(900, 700);
    w.data.show();
    QApplication::processEvents();
    const qint64 ms = timer.elapsed();
    const qint64 kib = FullArchive::PeakKiB() - resident;

    const double bareMs = bareFigures.value(0).toDouble();
    const double bareKib = bareFigures.value(1).toDouble();
    printf("values: %d (bare model %s rows), sessions in the tree: %d, session list entries: %d\n",
           w.data.ArchiveView()->ShownValuesCount(), bareFigures.value(2).constData(),
           w.data.StatisticsTree()->SessionCount(), w.data.findChild<QListWidget *>("sessionList")->count());
    printf("time:   file to shown %lld ms, bare model %.0f ms, ratio %.2f (target <= 3)\n", ms, bareMs,
           ms / qMax(1.0, bareMs));
    printf("memory: peak growth %lld KiB, bare model %.0f KiB, ratio %.2f (target <= 2)\n", kib, bareKib,
           kib / qMax(1.0, bareKib));
    return 0;
}
