// Times the archive table of a full logger (514 blocks) in the PDF report:
// 518 pages of two side-by-side columns, 252,784 cells, drawn through TMakePdf
// and, for comparison, by a bare libharu loop that draws the same filled,
// stroked, centred cells with the same font, compression and encryption.
// Prints both times and their ratio (target: at most 2); never fails on speed.

#include "BareLibharu.h"
#include "reports/TMakePdf.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {
constexpr int Pages = 518;
constexpr int RowsPerColumn = 60;
constexpr int CellsPerRow = 4;
const QStringList Header{"№ сессии", "Дата время", "T,°C", "Нарушения"};
const QVector<double> Widths{0, 160};
const TMakePdf::Colour Cyan{216 / 255.f, 255 / 255.f, 251 / 255.f};

using Row = QStringList;

QVector<Row> ArchiveRows()
{
    QVector<Row> rows;
    const QDateTime start(QDate(2024, 3, 1), QTime(8, 0));
    for (int i = 0; i < Pages * 2 * RowsPerColumn; ++i)
        rows << Row{QString::number(1 + i / 5000),
                    start.addSecs(600 * qint64(i)).toString("dd.MM.yyyy hh:mm"),
                    QString::number(4 + (i % 40) * 0.1, 'f', 1) + "  ", i % 9 ? "Нет" : "Да"};
    return rows;
}

qint64 Engine(const QVector<Row> &rows, const QString &path)
{
    QElapsedTimer timer;
    timer.start();
    TMakePdf pdf;
    if (!pdf.BeginDocument(path, "ТЕРМОРЕГИСТРАТОР Tevrok-Vialto-NFC-A", "fa000123")) {
        std::fprintf(stderr, "%s\n", qPrintable(pdf.ErrorText()));
        return -1;
    }
    int next = 0;
    for (int page = 0; page < Pages; ++page) {
        pdf.NewPage();
        const double top = pdf.Y();
        for (int column = 0; column < 2; ++column) {
            pdf.SetY(top);
            pdf.AddTableRow(Header, Widths, 18, column, 2, 1, Cyan.r, Cyan.g, Cyan.b);
            for (int i = 0; i < RowsPerColumn; ++i)
                pdf.AddTableRow(rows[next++], Widths, 16, column, 2, 1, 1, 1, 1);
        }
    }
    if (!pdf.SaveDocument()) {
        std::fprintf(stderr, "%s\n", qPrintable(pdf.ErrorText()));
        return -1;
    }
    return timer.elapsed();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QVector<Row> rows = ArchiveRows();
    std::printf("archive table: %d pages, %d cells\n", Pages, Pages * 2 * (RowsPerColumn + 1) * CellsPerRow);
    const qint64 engine = Engine(rows, dir.filePath("engine.pdf"));
    const qint64 bare = BareLibharuTable(rows, dir.filePath("bare.pdf"));
    if (engine < 0 || bare < 0)
        return 1;
    std::printf("TMakePdf:      %lld ms (%lld bytes)\n", engine, QFile(dir.filePath("engine.pdf")).size());
    std::printf("bare libharu:  %lld ms (%lld bytes)\n", bare, QFile(dir.filePath("bare.pdf")).size());
    std::printf("ratio:         %.2f (target: at most 2)\n",
                double(engine) / double(std::max<qint64>(bare, 1)));
    return 0;
}
