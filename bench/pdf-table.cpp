// Times the archive table of a full logger (514 blocks) in the PDF report:
// 518 pages of two side-by-side columns, 252,784 cells, drawn through TMakePdf
// and, for comparison, by a bare libharu loop that draws the same filled,
// stroked, centred cells with the same font, compression and encryption.
// Prints both times and their ratio (target: at most 2); never fails on speed.

#include "reports/TMakePdf.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTextCodec>

#include <cstdio>
#include <memory>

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

void OnError(HPDF_STATUS error, HPDF_STATUS detail, void *)
{
    std::fprintf(stderr, "libharu error 0x%04lx (%lu)\n", ulong(error), ulong(detail));
}

struct Bare
{
    HPDF_Page page;
    HPDF_Font font;

    void Cell(double x, double y, double width, double height, const QByteArray &text, float size,
              TMakePdf::Colour fill)
    {
        HPDF_Page_SetRGBFill(page, fill.r, fill.g, fill.b);
        HPDF_Page_Rectangle(page, HPDF_REAL(x), HPDF_REAL(y), HPDF_REAL(width), HPDF_REAL(height));
        HPDF_Page_Fill(page);
        HPDF_Page_SetRGBFill(page, 0, 0, 0);
        const HPDF_TextWidth measured = HPDF_Font_TextWidth(
            font, reinterpret_cast<const HPDF_BYTE *>(text.constData()), HPDF_UINT(text.size()));
        const double textWidth = measured.width * double(size) / 1000;
        const double ascent = HPDF_Font_GetAscent(font) * double(size) / 1000;
        HPDF_Page_BeginText(page);
        HPDF_Page_TextOut(page, HPDF_REAL(x + (width - textWidth) / 2), HPDF_REAL(y + height - ascent),
                          text.constData());
        HPDF_Page_EndText(page);
        HPDF_Page_Rectangle(page, HPDF_REAL(x), HPDF_REAL(y), HPDF_REAL(width), HPDF_REAL(height));
        HPDF_Page_Stroke(page);
    }
};

qint64 BareLibharu(const QVector<Row> &rows, const QString &path)
{
    QTextCodec *cp1251 = QTextCodec::codecForName("Windows-1251");
    QVector<QVector<QByteArray>> encoded;
    for (const Row &row : rows) {
        QVector<QByteArray> cells;
        for (const QString &cell : row)
            cells << cp1251->fromUnicode(cell);
        encoded << cells;
    }
    QVector<QByteArray> header;
    for (const QString &cell : Header)
        header << cp1251->fromUnicode(cell);
    const QByteArray title = cp1251->fromUnicode("ТЕРМОРЕГИСТРАТОР Tevrok-Vialto-NFC-A (fa000123)");
    const double widths[CellsPerRow] = {290.0 / 3, 160, 290.0 / 3, 290.0 / 3};

    QElapsedTimer timer;
    timer.start();
    std::unique_ptr<QTemporaryFile> fontFile(QTemporaryFile::createNativeFile(":/fonts/report.ttf"));
    HPDF_Doc pdf = HPDF_New(OnError, nullptr);
    HPDF_SetPassword(pdf, RandomOwnerPassword().constData(), "");
    HPDF_SetPermission(pdf, HPDF_ENABLE_PRINT);
    HPDF_SetEncryptionMode(pdf, HPDF_ENCRYPT_R2, 5);
    HPDF_SetCompressionMode(pdf, HPDF_COMP_ALL);
    HPDF_SetCurrentEncoder(pdf, "CP1251");
    const char *name =
        HPDF_LoadTTFontFromFile(pdf, QFile::encodeName(fontFile->fileName()).constData(), HPDF_TRUE);
    Bare bare{nullptr, HPDF_GetFont(pdf, name, "CP1251")};

    int next = 0;
    for (int page = 0; page < Pages; ++page) {
        bare.page = HPDF_AddPage(pdf);
        HPDF_Page_SetWidth(bare.page, 1000);
        HPDF_Page_SetHeight(bare.page, 1410);
        HPDF_Page_SetFontAndSize(bare.page, bare.font, 16);
        HPDF_Page_BeginText(bare.page);
        HPDF_Page_TextOut(bare.page, 30, 1385, title.constData());
        HPDF_Page_TextOut(bare.page, 950, 1385, QByteArray::number(page + 1).constData());
        HPDF_Page_EndText(bare.page);
        HPDF_Page_SetLineWidth(bare.page, 1);
        for (int column = 0; column < 2; ++column) {
            double y = 1360 - 23;
            double x = 50 + 450 * column;
            HPDF_Page_SetFontAndSize(bare.page, bare.font, 18);
            for (int c = 0; c < CellsPerRow; x += widths[c++])
                bare.Cell(x, y, widths[c], 23, header[c], 18, Cyan);
            HPDF_Page_SetFontAndSize(bare.page, bare.font, 16);
            for (int i = 0; i < RowsPerColumn; ++i, ++next) {
                y -= 21;
                x = 50 + 450 * column;
                for (int c = 0; c < CellsPerRow; x += widths[c++])
                    bare.Cell(x, y, widths[c], 21, encoded[next][c], 16, {1, 1, 1});
            }
        }
    }
    HPDF_SaveToStream(pdf);
    HPDF_UINT32 size = HPDF_GetStreamSize(pdf);
    QByteArray bytes(int(size), '\0');
    HPDF_ReadFromStream(pdf, reinterpret_cast<HPDF_BYTE *>(bytes.data()), &size);
    HPDF_Free(pdf);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return -1;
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
    const qint64 bare = BareLibharu(rows, dir.filePath("bare.pdf"));
    if (engine < 0 || bare < 0)
        return 1;
    std::printf("TMakePdf:      %lld ms (%lld bytes)\n", engine, QFile(dir.filePath("engine.pdf")).size());
    std::printf("bare libharu:  %lld ms (%lld bytes)\n", bare, QFile(dir.filePath("bare.pdf")).size());
    std::printf("ratio:         %.2f (target: at most 2)\n",
                double(engine) / double(std::max<qint64>(bare, 1)));
    return 0;
}
