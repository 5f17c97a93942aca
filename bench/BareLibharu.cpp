/*
 * Draws the table with direct libharu calls and times it. The cells are encoded to Windows-1251
 * before the clock starts, so the measured span covers font loading, drawing, saving and the file
 * write. Rows fill the left column of a page, then the right, then the next page. Coordinates
 * start at the bottom left, so y falls as rows are added.
 */
#include "BareLibharu.h"

#include "reports/ReportDeployment.h"
#include "reports/TMakePdf.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryFile>
#include <QTextCodec>

#include <cstdio>
#include <memory>

namespace {
constexpr int RowsPerColumn = 60;
constexpr int CellsPerRow = 4;
const QStringList Header{"№ сессии", "Дата время", "T,°C", "Нарушения"};
// libharu takes colour components from 0 to 1, hence the division by 255.
const TMakePdf::Colour Cyan{216 / 255.f, 255 / 255.f, 251 / 255.f};

// Returns after printing, so the drawing code carries on after an error.
void OnError(HPDF_STATUS error, HPDF_STATUS detail, void *)
{
    std::fprintf(stderr, "libharu error 0x%04lx (%lu)\n", ulong(error), ulong(detail));
}

struct Bare
{
    HPDF_Page page;
    HPDF_Font font;

    // The order matters: a fill painted after the text would hide it, and the border comes last so
    // that this cell's own fill doesn't cover its inner half.
    void Cell(double x, double y, double width, double height, const QByteArray &text, float size,
              TMakePdf::Colour fill)
    {
        HPDF_Page_SetRGBFill(page, fill.r, fill.g, fill.b);
        HPDF_Page_Rectangle(page, HPDF_REAL(x), HPDF_REAL(y), HPDF_REAL(width), HPDF_REAL(height));
        HPDF_Page_Fill(page);
        // Text is painted in the fill colour, so it must go back to black after the background.
        HPDF_Page_SetRGBFill(page, 0, 0, 0);
        const HPDF_TextWidth measured = HPDF_Font_TextWidth(
            font, reinterpret_cast<const HPDF_BYTE *>(text.constData()), HPDF_UINT(text.size()));
        // Font measures are in thousandths of the font size: a width of 2500 at size 16 gives 40,
        // which leaves 60 on either side in a cell 160 wide.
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

} // namespace

qint64 BareLibharuTable(const QVector<QStringList> &rows, const QString &path)
{
    QTextCodec *cp1251 = QTextCodec::codecForName("Windows-1251");
    QVector<QVector<QByteArray>> encoded;
    for (const QStringList &row : rows) {
        QVector<QByteArray> cells;
        for (const QString &cell : row)
            cells << cp1251->fromUnicode(cell);
        encoded << cells;
    }
    QVector<QByteArray> header;
    for (const QString &cell : Header)
        header << cp1251->fromUnicode(cell);
    const QByteArray title = cp1251->fromUnicode("ТЕРМОРЕГИСТРАТОР Tevrok-Vialto-NFC-A (fa000123)");
    // The widths add up to 450, the step between the two columns, so the second table starts at
    // 500, exactly where the first ends.
    const double widths[CellsPerRow] = {290.0 / 3, 160, 290.0 / 3, 290.0 / 3};

    QElapsedTimer timer;
    timer.start();
    // libharu loads a font by file name and can't read a Qt resource, so the font is copied to a
    // temporary file that lives until the function returns.
    std::unique_ptr<QTemporaryFile> fontFile(QTemporaryFile::createNativeFile(":/fonts/report.ttf"));
    HPDF_Doc pdf = HPDF_New(OnError, nullptr);
    // The password comes first because it sets up the encryption that the permission and mode
    // calls then adjust.
    HPDF_SetPassword(pdf, RandomOwnerPassword().constData(), "");
    HPDF_SetPermission(pdf, HPDF_ENABLE_PRINT);
    HPDF_SetEncryptionMode(pdf, HPDF_ENCRYPT_R2, 5);
    HPDF_SetCompressionMode(pdf, HPDF_COMP_ALL);
    HPDF_SetCurrentEncoder(pdf, "CP1251");
    const char *name =
        HPDF_LoadTTFontFromFile(pdf, QFile::encodeName(fontFile->fileName()).constData(), HPDF_TRUE);
    Bare bare{nullptr, HPDF_GetFont(pdf, name, "CP1251")};

    int next = 0;
    // Rounds up to whole pages of 120 rows: 120 rows give 1 page, 121 give 2.
    const int pages = (rows.size() + 2 * RowsPerColumn - 1) / (2 * RowsPerColumn);
    for (int page = 0; page < pages; ++page) {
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
            // next runs on across columns and pages, so a page's right column continues where its
            // left one stopped; when the rows run out, a column keeps just its header.
            for (int i = 0; i < RowsPerColumn && next < rows.size(); ++i, ++next) {
                y -= 21;
                x = 50 + 450 * column;
                for (int c = 0; c < CellsPerRow; x += widths[c++])
                    bare.Cell(x, y, widths[c], 21, encoded[next][c], 16, {1, 1, 1});
            }
        }
    }
    HPDF_SaveToStream(pdf);
    // The bytes are copied out before HPDF_Free, which releases the stream with the document.
    HPDF_UINT32 size = HPDF_GetStreamSize(pdf);
    QByteArray bytes(int(size), '\0');
    HPDF_ReadFromStream(pdf, reinterpret_cast<HPDF_BYTE *>(bytes.data()), &size);
    HPDF_Free(pdf);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return -1;
    return timer.elapsed();
}
