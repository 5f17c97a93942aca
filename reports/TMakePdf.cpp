/*
 * Draws a report page by page with libharu and hands it over as PDF bytes or a file.
 * BeginDocument() comes first, then titles, tables and charts, and DocumentBytes() or
 * SaveDocument() ends the document. The drawing methods share y, the upper edge of the free space,
 * which sinks towards the bottom margin until NewPage() sets it back. Library errors are not
 * checked at each drawing call: the handler records the first one, Drawing() then turns false, and
 * DocumentBytes() reports it.
 */
#include "reports/TMakePdf.h"

#include "reports/PdfChartRenderer.h"
#include "reports/SignatureFont.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QTextCodec>

// Q_INIT_RESOURCE cannot be used inside a namespace, so it has a function of its own out here. It
// must have run before LoadFont() opens the font under ":/fonts".
static void InitReportFont()
{
    Q_INIT_RESOURCE(reportfont);
}

namespace {
const TMakePdf::Colour Black = TMakePdf::Black;
const TMakePdf::Colour White{1, 1, 1};
const TMakePdf::Colour Teal = TMakePdf::Teal;
const TMakePdf::Colour HeaderColour{216 / 255.f, 255 / 255.f, 251 / 255.f};

constexpr float HeaderFontSize = 16;

// This must stay the same code page as the "CP1251" encoder given to libharu, or the bytes would
// be measured and drawn as other characters.
QTextCodec *Cp1251()
{
    static QTextCodec *const codec = QTextCodec::codecForName("Windows-1251");
    return codec;
}
} // namespace

TMakePdf::TMakePdf(TReportDeployment deployment)
    : deployment(std::move(deployment)), chart(std::make_unique<TPdfChartRenderer>(*this))
{
    InitReportFont();
}

TMakePdf::~TMakePdf()
{
    DiscardDocument();
}

// libharu takes a plain C callback, so the object comes back through the user pointer given to
// HPDF_New(). The object must therefore stay at its address while the document lives.
void TMakePdf::OnHpdfError(HPDF_STATUS error, HPDF_STATUS detail, void *self)
{
    static_cast<TMakePdf *>(self)->RecordError(error, detail);
}

void TMakePdf::RecordError(HPDF_STATUS error, HPDF_STATUS detail)
{
    // The first error is kept, since later ones may only follow from it; BeginDocument() clears it
    // for the next document.
    if (hpdfError != HPDF_OK)
        return;
    hpdfError = error;
    hpdfDetail = detail;
}

QString TMakePdf::LibraryErrorText() const
{
    return tr("ошибка библиотеки PDF 0x%1 (%2)")
        .arg(qulonglong(hpdfError), 4, 16, QChar('0'))
        .arg(hpdfDetail);
}

bool TMakePdf::Fail(const QString &text)
{
    // The recorded library error survives the discarding. With the document gone, later drawing
    // calls do nothing and DocumentBytes() returns false, so a caller may go on to the end and
    // check once.
    DiscardDocument();
    errorText = text;
    return false;
}

bool TMakePdf::BeginDocument(const QString &pdfPath, const QString &pageTitle, const QString &pageSubtitle)
{
    DiscardDocument();
    errorText.clear();
    hpdfError = HPDF_OK;
    hpdfDetail = 0;
    path = pdfPath;
    title = pageTitle;
    subtitle = pageSubtitle;
    pageCount = 0;
    y = PdfPage::FirstY;

    document = HPDF_New(&TMakePdf::OnHpdfError, this);
    if (!document)
        return Fail(tr("Не удалось создать документ PDF: недостаточно памяти"));
    if (!Protect())
        return false;
    // The encoder must be set before SetInfo(), because libharu reads the info strings in the
    // current encoder and SetInfo() passes them as Windows-1251 bytes.
    if (HPDF_SetCompressionMode(document, HPDF_COMP_ALL) != HPDF_OK ||
        HPDF_SetCurrentEncoder(document, "CP1251") != HPDF_OK)
        return Fail(tr("Не удалось создать документ PDF: %1").arg(LibraryErrorText()));
    if (!LoadFont())
        return false;
    SetInfo(pdfPath);
    // SetInfo() ignores what its calls return; a failure there shows only in the recorded error.
    if (hpdfError != HPDF_OK)
        return Fail(tr("Не удалось создать документ PDF: %1").arg(LibraryErrorText()));
    return true;
}

// Print only, and never an unprotected file: a failure here ends the report.
bool TMakePdf::Protect()
{
    const QByteArray owner =
        deployment.ownerPassword.isEmpty() ? RandomOwnerPassword() : deployment.ownerPassword;
    // The password goes first: it creates the encryption dictionary that the permission and the
    // mode are written into, and without it both calls fail. The mode's last argument is the key
    // length in bytes.
    if (HPDF_SetPassword(document, owner.constData(), "") != HPDF_OK ||
        HPDF_SetPermission(document, HPDF_ENABLE_PRINT) != HPDF_OK ||
        HPDF_SetEncryptionMode(document, HPDF_ENCRYPT_R2, 5) != HPDF_OK)
        return Fail(tr("Не удалось защитить отчёт PDF: %1").arg(LibraryErrorText()));
    return true;
}

// libharu loads TrueType fonts only from files and reads the file again
// while saving, so the built-in font lives in a temporary file until then.
bool TMakePdf::LoadFont()
{
    fontFile.reset(QTemporaryFile::createNativeFile(QStringLiteral(":/fonts/report.ttf")));
    if (!fontFile)
        return Fail(tr("Не удалось подготовить шрифт отчёта во временном файле"));
    const char *name =
        HPDF_LoadTTFontFromFile(document, QFile::encodeName(fontFile->fileName()).constData(), HPDF_TRUE);
    font = name ? HPDF_GetFont(document, name, "CP1251") : nullptr;
    if (!font)
        return Fail(tr("Не удалось загрузить шрифт отчёта: %1").arg(LibraryErrorText()));
    // Needs the loaded font, so it comes after HPDF_GetFont(). Reports that will not be signed
    // skip it, since it embeds the glyphs of codes 32 to 255 whether they are printed or not.
    if (deployment.signing.configured && !OfferReportFontForSignatures(document, font))
        return Fail(tr("Не удалось загрузить шрифт отчёта: %1").arg(LibraryErrorText()));
    return true;
}

void TMakePdf::SetInfo(const QString &pdfPath)
{
    HPDF_SetInfoAttr(document, HPDF_INFO_TITLE, Encode(tr("Отчёт")).constData());
    HPDF_SetInfoAttr(document, HPDF_INFO_AUTHOR, Encode(title).constData());
    HPDF_SetInfoAttr(document, HPDF_INFO_CREATOR, Encode(tr("ПО для Tevrok-Vialto")).constData());
    HPDF_SetInfoAttr(document, HPDF_INFO_SUBJECT, Encode(QFileInfo(pdfPath).baseName()).constData());
}

bool TMakePdf::SaveDocument()
{
    QByteArray bytes;
    if (!DocumentBytes(bytes))
        return false;
    // The bytes are complete before the file is touched, and QSaveFile replaces the target only in
    // commit(), so a failure leaves an earlier report at this path as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        // Set directly and not through Fail(), as DocumentBytes() has already discarded the
        // document. A second attempt needs a new BeginDocument().
        errorText = tr("Не удалось записать отчёт PDF в файл %1: %2")
                        .arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    return true;
}

bool TMakePdf::DocumentBytes(QByteArray &bytes)
{
    if (!document) {
        // A text left by an earlier failure is kept, as it tells more than this general one.
        if (errorText.isEmpty())
            errorText = tr("Отчёт PDF не начат");
        return false;
    }
    if (hpdfError != HPDF_OK || HPDF_SaveToStream(document) != HPDF_OK)
        return Fail(tr("Не удалось построить отчёт PDF: %1").arg(LibraryErrorText()));
    const HPDF_UINT32 size = HPDF_GetStreamSize(document);
    bytes = QByteArray(int(size), '\0');
    HPDF_UINT32 read = size;
    const HPDF_STATUS status =
        HPDF_ReadFromStream(document, reinterpret_cast<HPDF_BYTE *>(bytes.data()), &read);
    // The end of the stream may be reported together with the last bytes and is no failure by
    // itself. What counts is that the whole, non-empty size was read.
    if ((status != HPDF_OK && status != HPDF_STREAM_EOF) || read != size || size == 0)
        return Fail(tr("Не удалось построить отчёт PDF: %1").arg(LibraryErrorText()));
    DiscardDocument();
    return true;
}

void TMakePdf::DrawLogo(double left, double top)
{
    if (!Drawing() || deployment.logoJpeg.isEmpty())
        return;
    const HPDF_Image image = HPDF_LoadJpegImageFromMem(
        document, reinterpret_cast<const HPDF_BYTE *>(deployment.logoJpeg.constData()),
        HPDF_UINT(deployment.logoJpeg.size()));
    if (!image)
        return;
    // At its pixel size in points.
    const HPDF_UINT width = HPDF_Image_GetWidth(image);
    const HPDF_UINT height = HPDF_Image_GetHeight(image);
    // libharu places an image by its lower left corner: a logo 80 pixels high with its top at 900
    // is drawn from 820.
    HPDF_Page_DrawImage(page, image, HPDF_REAL(left), HPDF_REAL(top - height), HPDF_REAL(width),
                        HPDF_REAL(height));
}

void TMakePdf::DiscardDocument()
{
    // HPDF_Free() also releases the pages, fonts and images of the document, so the pointers to
    // them are cleared with it. The temporary font file goes last, and a repeated call does
    // nothing.
    if (document)
        HPDF_Free(document);
    document = nullptr;
    page = nullptr;
    font = nullptr;
    fontFile.reset();
}

bool TMakePdf::Drawing() const
{
    return document && page && hpdfError == HPDF_OK;
}

QByteArray TMakePdf::Encode(const QString &text) const
{
    // One byte per character; a character that Windows-1251 lacks becomes a question mark.
    return Cp1251()->fromUnicode(text);
}

double TMakePdf::TextWidth(const QByteArray &bytes, float fontSize) const
{
    const HPDF_TextWidth width = HPDF_Font_TextWidth(
        font, reinterpret_cast<const HPDF_BYTE *>(bytes.constData()), HPDF_UINT(bytes.size()));
    // libharu gives widths in thousandths of the font size: 5000 at size 12 is 60 points.
    return width.width * double(fontSize) / 1000;
}

void TMakePdf::SetFontSize(float fontSize)
{
    // The size is remembered to avoid writing the same font operator for each cell. It holds for
    // one page only, which is why NewPage() sets it to 0.
    if (fontSize == currentFontSize)
        return;
    HPDF_Page_SetFontAndSize(page, font, fontSize);
    currentFontSize = fontSize;
}

// Measures with currentFontSize, so SetFontSize() must have been called on this page. Between left
// 100 and right 300 a text 50 wide starts at 250 when aligned right and at 175 when centred;
// aligned left it ignores right and may run past it.
void TMakePdf::DrawLine(const QByteArray &bytes, double left, double baseline, double right, Align align)
{
    if (bytes.isEmpty())
        return;
    double x = left;
    if (align != Align::Left) {
        const double width = TextWidth(bytes, currentFontSize);
        x = align == Align::Right ? right - width : (left + right - width) / 2;
    }
    HPDF_Page_BeginText(page);
    HPDF_Page_TextOut(page, HPDF_REAL(x), HPDF_REAL(baseline), bytes.constData());
    HPDF_Page_EndText(page);
}

void TMakePdf::DrawText(const QString &text, double left, double top, double right, float fontSize,
                        Align align, Colour colour)
{
    if (!Drawing())
        return;
    SetFontSize(fontSize);
    HPDF_Page_SetRGBFill(page, colour.r, colour.g, colour.b);
    // top is the upper edge of the text, while libharu wants the baseline. With an ascent of 900
    // at size 10 and top 500, the first line stands on 491 and the second, one font size lower, on
    // 481.
    const double ascent = HPDF_Font_GetAscent(font) * double(fontSize) / 1000;
    const QStringList lines = text.split('\n');
    for (int i = 0; i < lines.size(); ++i)
        DrawLine(Encode(lines[i]), left, top - ascent - i * double(fontSize), right, align);
}

// Does not check Drawing(); the caller does. The fill colour stays set afterwards and PDF text is
// painted with it, so text drawn next must set its own.
void TMakePdf::FillRect(double x, double bottom, double width, double height, Colour colour)
{
    HPDF_Page_SetRGBFill(page, colour.r, colour.g, colour.b);
    HPDF_Page_Rectangle(page, HPDF_REAL(x), HPDF_REAL(bottom), HPDF_REAL(width), HPDF_REAL(height));
    HPDF_Page_Fill(page);
}

void TMakePdf::FrameRect(const QRectF &rect)
{
    if (!Drawing())
        return;
    HPDF_Page_SetLineWidth(page, 1);
    HPDF_Page_SetRGBStroke(page, 0, 0, 0);
    StrokeRect(rect.x(), rect.y(), rect.width(), rect.height());
}

// Uses the line width and stroke colour in force, which the caller sets; AddTableRow() does so
// once for all its cells.
void TMakePdf::StrokeRect(double x, double bottom, double width, double height)
{
    HPDF_Page_Rectangle(page, HPDF_REAL(x), HPDF_REAL(bottom), HPDF_REAL(width), HPDF_REAL(height));
    HPDF_Page_Stroke(page);
}

void TMakePdf::Line(double x0, double y0, double x1, double y1, float width, Colour colour,
                    std::initializer_list<HPDF_UINT16> dash)
{
    HPDF_Page_SetLineWidth(page, width);
    HPDF_Page_SetRGBStroke(page, colour.r, colour.g, colour.b);
    if (dash.size() > 0)
        HPDF_Page_SetDash(page, dash.begin(), HPDF_UINT(dash.size()), 0);
    HPDF_Page_MoveTo(page, HPDF_REAL(x0), HPDF_REAL(y0));
    HPDF_Page_LineTo(page, HPDF_REAL(x1), HPDF_REAL(y1));
    HPDF_Page_Stroke(page);
    // The dash pattern stays in the page's graphics state, so it is taken back here or the next
    // table frame would be dashed too.
    if (dash.size() > 0)
        HPDF_Page_SetDash(page, nullptr, 0, 0);
}

// Reports progress and lets the observer stop the report by returning false, which discards the
// document without an error text. The result is also false when the document was lost earlier, so
// a caller should stop drawing on false.
bool TMakePdf::Drawn(double done)
{
    if (document && drawObserver && !drawObserver(done))
        Fail(QString());
    return document != nullptr;
}

void TMakePdf::NewPage()
{
    if (!document || hpdfError != HPDF_OK)
        return;
    page = HPDF_AddPage(document);
    if (!page)
        return;
    HPDF_Page_SetWidth(page, HPDF_REAL(PdfPage::Width));
    HPDF_Page_SetHeight(page, HPDF_REAL(PdfPage::Height));
    // A new page has no font selected and none of the previous page's colours or line width. Zero
    // forces SetFontSize() to write the font again.
    currentFontSize = 0;
    ++pageCount;
    y = PdfPage::FirstY;

    const double top = PdfPage::Height - 10;
    DrawText(title + " (" + subtitle + ")", 30, top, 500, HeaderFontSize, Align::Left, Black);
    DrawText(QString("%1").arg(pageCount), 920, top, 970, HeaderFontSize, Align::Right, Black);
}

void TMakePdf::AddSectionTitle(const QString &text, float fontSize)
{
    if (!page)
        NewPage();
    if (!Drawing())
        return;
    const double height = SectionTitleHeight(fontSize);
    // The band is not split: when it would reach below the margin it moves to a new page as a
    // whole.
    if (y - height < PdfPage::BottomMargin)
        NewPage();
    FillRect(PdfPage::LeftMargin, y - height, PdfPage::UsableWidth, height, Teal);
    DrawText(text, PdfPage::LeftMargin, y, PdfPage::LeftMargin + PdfPage::UsableWidth, fontSize,
             Align::Centre, White);
    y -= height;
}

// Draws one row at y and moves y to its lower edge, starting a page when needed. True means that
// another row of the same height would no longer fit; false also comes back when nothing could be
// drawn.
bool TMakePdf::AddTableRow(const QStringList &cells, const QVector<double> &widths, float fontSize,
                           int column, int columns, int lines, float r, float g, float b)
{
    if (!page)
        NewPage();
    if (!Drawing())
        return false;
    const double height = TableRowHeight(fontSize, lines);
    const TRowCells row = RowCells(cells.size(), widths, column, columns);
    if (y - height < PdfPage::BottomMargin)
        NewPage();
    // Only after a possible NewPage(): its header leaves another font size behind, and the line
    // width and colour below belong to the page on which they are set.
    SetFontSize(fontSize);
    const double top = y;
    y -= height;

    const double ascent = HPDF_Font_GetAscent(font) * double(fontSize) / 1000;
    const auto textWidth = [this, fontSize](const QByteArray &bytes) { return TextWidth(bytes, fontSize); };
    HPDF_Page_SetLineWidth(page, 1);
    HPDF_Page_SetRGBStroke(page, 0, 0, 0);
    double x = row.left;
    for (int i = 0; i < cells.size(); ++i) {
        const double width = row.widths[i];
        FillRect(x, y, width, height, Colour{r, g, b});
        if (!cells[i].isEmpty()) {
            // FillRect() has just left the cell's background as the fill colour; without this the
            // text would be painted in it and vanish.
            HPDF_Page_SetRGBFill(page, 0, 0, 0);
            const QList<QByteArray> text =
                LayoutCellText(Encode(cells[i]), width, lines, textWidth, underscores);
            for (int j = 0; j < text.size(); ++j)
                DrawLine(text[j], x, top - ascent - j * double(fontSize), x + width, Align::Centre);
        }
        StrokeRect(x, y, width, height);
        x += width;
    }
    return y - height < PdfPage::BottomMargin;
}

int TMakePdf::RowLinesNeeded(const QStringList &cells, const QVector<double> &widths, float fontSize,
                             int column, int columns, int maxLines) const
{
    // Without a font nothing can be measured. Otherwise the same layout function and settings as
    // in AddTableRow() are used, so the count matches what is drawn; an empty row still counts as
    // one line.
    if (!font)
        return 1;
    const TRowCells row = RowCells(cells.size(), widths, column, columns);
    const auto textWidth = [this, fontSize](const QByteArray &bytes) { return TextWidth(bytes, fontSize); };
    int needed = 1;
    for (int i = 0; i < cells.size(); ++i)
        needed = qMax(
            needed,
            int(LayoutCellText(Encode(cells[i]), row.widths[i], maxLines, textWidth, underscores).size()));
    return needed;
}

void TMakePdf::AddTableHeader(const Table &table)
{
    if (table.header.isEmpty())
        return;
    const int lines = RowLinesNeeded(table.header, table.widths, table.headerSize, 0, 1, table.maxLines);
    AddTableRow(table.header, table.widths, table.headerSize, 0, 1, lines, HeaderColour.r, HeaderColour.g,
                HeaderColour.b);
}

void TMakePdf::AddTable(const Table &table, const QVector<QStringList> &rows)
{
    // Data prints as it is: a settings key or a file name keeps its underscores.
    underscores = Underscores::Kept;
    const auto height = [this, &table](const QStringList &cells, float fontSize) {
        return TableRowHeight(fontSize, RowLinesNeeded(cells, table.widths, fontSize, 0, 1, table.maxLines));
    };
    // The header never stands alone at the foot of a page.
    const double first = rows.isEmpty() ? 0 : height(rows.first(), table.rowSize);
    // Header and first row must fit together. With header 30 and first row 40 high, y must be at
    // least 70 above the bottom margin. Before the first page y is already at its top, so no page
    // is started here for that reason.
    if (!table.header.isEmpty() && y - height(table.header, table.headerSize) - first < PdfPage::BottomMargin)
        NewPage();
    AddTableHeader(table);
    for (const QStringList &cells : rows) {
        const int lines = RowLinesNeeded(cells, table.widths, table.rowSize, 0, 1, table.maxLines);
        // AddTableRow() would also change the page by itself, but without repeating the header, so
        // the break is made here beforehand.
        if (y - TableRowHeight(table.rowSize, lines) < PdfPage::BottomMargin) {
            NewPage();
            AddTableHeader(table);
        }
        AddTableRow(cells, table.widths, table.rowSize, 0, 1, lines, 1, 1, 1);
    }
    // Rows added outside AddTable() use this setting again, so a return added above must restore
    // it as well.
    underscores = Underscores::NoBreakBlanks;
}

void TMakePdf::SetChartThresholds(const QVector<ChartThreshold> &thresholds)
{
    chart->SetThresholds(thresholds);
}

void TMakePdf::DrawChart(int fontSize, const QString &chartTitle, const TPdfAxis &axis,
                         const QVector<ChartPoint> &points)
{
    // The thresholds are not among the arguments; they reach the renderer through
    // SetChartThresholds().
    chart->Draw(fontSize, chartTitle, axis, points);
}
