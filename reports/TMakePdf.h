#pragma once

// The protected PDF report: one libharu document per report, pages with a
// header line and page number, teal section titles, table rows whose cells
// wrap their text, and the temperature chart (drawn by TPdfChartRenderer on
// this document's pages). The report content draws through these operations
// between BeginDocument and SaveDocument. A plain object without widgets;
// the data page's report jobs own one.
//
// Every document is encrypted for printing only (revision 2, 40-bit key).
// Every libharu failure is recorded by the error handler; after the first
// one, drawing stops and SaveDocument fails with its text, writing nothing.

#include "reports/PdfChart.h"
#include "reports/PdfGeometry.h"
#include "reports/ReportDeployment.h"

#include <QCoreApplication>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVector>

#include <hpdf.h>

#include <functional>
#include <memory>

class QTemporaryFile;
class TPdfChartRenderer;

class TMakePdf
{
    Q_DECLARE_TR_FUNCTIONS(TMakePdf)

public:
    enum class Align
    {
        Left,
        Centre,
        Right
    };
    struct Colour
    {
        float r, g, b;
    };
    static constexpr Colour Black{0, 0, 0};
    static constexpr Colour Teal{46 / 255.f, 119 / 255.f, 128 / 255.f};

    explicit TMakePdf(TReportDeployment deployment = LoadReportDeployment());
    ~TMakePdf();
    TMakePdf(const TMakePdf &) = delete;
    TMakePdf &operator=(const TMakePdf &) = delete;

    // Starts a document for `path` (saved there by SaveDocument). title and
    // subtitle make every page's header line; title is also the Author. False,
    // with ErrorText(), when the document, its protection or its font fail.
    bool BeginDocument(const QString &path, const QString &title, const QString &subtitle);
    // Writes the whole file at once or nothing; the document is released
    // either way.
    bool SaveDocument();
    // The finished file's bytes instead of a file (for a caller that writes
    // several files together); the document is released either way.
    bool DocumentBytes(QByteArray &bytes);
    void DiscardDocument();
    QString ErrorText() const { return errorText; }

    // Told how much of the drawing is done (0 to 1) at each page of a long
    // table; its false stops the drawing, and the document fails without a text.
    void SetDrawObserver(std::function<bool(double done)> observer) { drawObserver = std::move(observer); }
    // False once the drawing has stopped.
    bool Drawn(double done);

    void NewPage();
    void AddSectionTitle(const QString &text, float fontSize);
    // True when another row of the same height no longer fits on this page.
    bool AddTableRow(const QStringList &cells, const QVector<double> &widths, float fontSize, int column,
                     int columns, int lines, float r, float g, float b);
    // The lines a row needs to show every cell's text whole (at least 1, at most maxLines).
    int RowLinesNeeded(const QStringList &cells, const QVector<double> &widths, float fontSize, int column,
                       int columns, int maxLines) const;

    // A table of data across the page: its texts print as they are
    // (underscores included), its rows grow to show them whole (up to
    // maxLines lines each), under a header row (none when it is empty) that
    // is repeated at the top of every page the rows continue on.
    struct Table
    {
        QStringList header;
        QVector<double> widths; // as AddTableRow takes them
        float headerSize;
        float rowSize;
        int maxLines;
    };
    void AddTable(const Table &table, const QVector<QStringList> &rows);

    // The logger's limits (ChartThresholds) for the charts that follow.
    void SetChartThresholds(const QVector<ChartThreshold> &thresholds);
    // A page with the chart of the points (ChartPoints) on one time scale.
    void DrawChart(int fontSize, const QString &title, const TPdfAxis &axis,
                   const QVector<ChartPoint> &points);

    // Lines of text (split at line breaks) in the rectangle, from its top.
    void DrawText(const QString &text, double left, double top, double right, float fontSize, Align align,
                  Colour colour);

    // A thin black frame; rect in points from the page's bottom-left corner (y is its bottom).
    void FrameRect(const QRectF &rect);

    // The deployment's logo at its pixel size, its top-left corner at (left, top).
    void DrawLogo(double left, double top);
    const TReportDeployment &Deployment() const { return deployment; }

    double Y() const { return y; }
    void SetY(double newY) { y = newY; }
    int PageCount() const { return pageCount; }

private:
    // Draws the chart with the page, font and drawing operations below.
    friend class TPdfChartRenderer;

    bool Drawing() const;
    bool Fail(const QString &text);
    QString LibraryErrorText() const;
    void RecordError(HPDF_STATUS error, HPDF_STATUS detail);
    static void OnHpdfError(HPDF_STATUS error, HPDF_STATUS detail, void *self);
    bool Protect();
    bool LoadFont();
    void SetInfo(const QString &path);
    void AddTableHeader(const Table &table);
    QByteArray Encode(const QString &text) const;
    double TextWidth(const QByteArray &bytes, float fontSize) const;
    void SetFontSize(float fontSize);
    void DrawLine(const QByteArray &bytes, double left, double baseline, double right, Align align);
    void FillRect(double x, double bottom, double width, double height, Colour colour);
    void StrokeRect(double x, double bottom, double width, double height);
    void Line(double x0, double y0, double x1, double y1, float width, Colour colour,
              std::initializer_list<HPDF_UINT16> dash = {});

    TReportDeployment deployment;
    HPDF_Doc document = nullptr;
    HPDF_Font font = nullptr;
    HPDF_Page page = nullptr;
    std::unique_ptr<QTemporaryFile> fontFile; // libharu reads it again while saving
    QString path;
    QString title, subtitle;
    HPDF_STATUS hpdfError = HPDF_OK;
    HPDF_STATUS hpdfDetail = 0;
    QString errorText;

    double y = PdfPage::FirstY;
    int pageCount = 0;
    float currentFontSize = 0;
    Underscores underscores = Underscores::NoBreakBlanks; // of the table cells

    std::unique_ptr<TPdfChartRenderer> chart;
    std::function<bool(double)> drawObserver;
};
