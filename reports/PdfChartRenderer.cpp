/*
 * Paints one temperature chart on a new page. Draw first works out the frame, the scaled axis, the
 * time scale, the curve and the label boxes with the layout functions, then paints them from back
 * to front through TMakePdf and direct HPDF calls. The helpers read chartFrame, and the legend
 * cursor and flags are shared between them, so they only work once Draw has set these for the
 * current chart. Thresholds are held from an earlier SetThresholds call and affect the axis range,
 * the band, the dashed lines and the labels.
 */
#include "reports/PdfChartRenderer.h"

#include "reports/ChartMarks.h"
#include "reports/TMakePdf.h"

namespace {
using Colour = TMakePdf::Colour;
const Colour Black = TMakePdf::Black;
const Colour Teal = TMakePdf::Teal;
const Colour AlarmBandColour{149 / 207.f, 201 / 207.f, 197 / 207.f};
const Colour SessionColour{75 / 255.f, 136 / 255.f, 183 / 255.f};

// PDF colour channels run from 0 to 1: 255 becomes 1 and 51 becomes 0.2. The float divisor
// matters, since an integer division would turn each channel below 255 into 0.
constexpr Colour PdfColour(TMarkColour mark)
{
    return {mark.red / 255.f, mark.green / 255.f, mark.blue / 255.f};
}
const Colour SensorErrorColour = PdfColour(SensorErrorMark);
const Colour LowBatteryColour = PdfColour(LowBatteryMark);

constexpr float ChartTitleFontSize = 18;
constexpr float LegendFontSize = 12; // fits the strip between the plot and the frame
} // namespace

void TPdfChartRenderer::Draw(int fontSize, const QString &chartTitle, const TPdfAxis &chartAxis,
                             const QVector<ChartPoint> &points)
{
    pdf.NewPage();
    pdf.AddSectionTitle(chartTitle, ChartTitleFontSize);
    // Stops before the direct HPDF calls below, which use pdf.page without a check of their own.
    if (!pdf.Drawing())
        return;
    // The frame hangs from pdf.y as the title left it, so this has to follow AddSectionTitle.
    chartFrame = ChartFrame(pdf.y, 1);
    // The thresholds take part in the axis before it is scaled. Curve, ticks, band and labels must
    // all get this same scaled axis, or a threshold line would no longer match the curve's
    // degrees.
    const TPdfAxis axis = ScaledAxis(AxisHoldingRanges(chartAxis, thresholds));
    const TTimeScale scale = TimeScaleFor(points, chartFrame);
    const TChartCurve curve = ChartCurve(points, axis, chartFrame, scale);
    // Measures the encoded bytes that are printed, at the chart's font size, so the layout
    // functions can size labels without knowing the PDF library.
    const LabelWidthFunction textWidth = [this, fontSize](const QString &text) {
        return pdf.TextWidth(pdf.Encode(text), fontSize);
    };
    // The alarm labels' places go into the height of the session rows. The one markerTop then
    // serves the layout, the occupied boxes and the drawing, which must agree.
    const double markerTop = SessionMarkerTop(
        chartFrame, AlarmLabels(ChartAlarmOf(thresholds), axis, chartFrame, fontSize), fontSize);
    const QVector<TSessionMarker> markers =
        SessionMarkers(points, chartFrame, scale, fontSize, markerTop, textWidth);
    // Collects the boxes of session labels and flag marks, which ThresholdLabels receives at the
    // end together with the curve. It has to be complete before that call.
    QVector<TBox> taken;
    for (const TSessionMarker &marker : markers)
        taken.append(SessionLabelBox(marker, markerTop, fontSize));
    for (const TFlagMarks &marks : curve.flags)
        taken.append(FlagMarksBox(marks, chartFrame));

    pdf.SetFontSize(fontSize);
    HPDF_Page_SetLineWidth(pdf.page, 1);
    HPDF_Page_SetRGBStroke(pdf.page, 0, 0, 0);
    pdf.StrokeRect(PdfPage::LeftMargin, chartFrame.frameBottom, PdfPage::UsableWidth, PdfChart::FrameHeight);
    // The band is a filled area and later painting covers earlier, so it comes before the axis,
    // grid and curve, which it would otherwise hide.
    DrawBand(axis);
    DrawAxis(axis, fontSize);
    pdf.Line(chartFrame.plotLeft, chartFrame.plotBottom, chartFrame.plotLeft + chartFrame.plotWidth,
             chartFrame.plotBottom, 1, Teal);
    DrawTimeLabels(scale, float(fontSize));
    DrawCurve(curve);
    for (const TSessionMarker &marker : markers)
        DrawSessionMarker(marker, markerTop, float(fontSize));
    // The legend starts again at the plot's right edge for each chart. Without the reset a second
    // Draw would go on from the old cursor and leave out entries already named.
    legendRight = chartFrame.plotLeft + chartFrame.plotWidth;
    legendSensorError = legendLowBattery = false;
    for (const TFlagMarks &marks : curve.flags)
        DrawFlagMarks(marks);
    for (const TThresholdLabel &label :
         ThresholdLabels(thresholds, axis, chartFrame, fontSize, curve, taken, textWidth))
        pdf.DrawText(label.text, label.box.left, label.box.top, label.box.right, fontSize,
                     TMakePdf::Align::Left, Teal);
}

void TPdfChartRenderer::DrawAxis(const TPdfAxis &axis, int fontSize)
{
    const double x = AxisX(0);
    pdf.Line(x, chartFrame.plotTop, x, chartFrame.plotBottom, 1, Teal);
    for (const TAxisTick &tick : AxisTicks(axis, chartFrame)) {
        // The text's top is one font size above the tick, so the number stands on the tick's
        // level, right-aligned against the tick. Format 'g' drops trailing zeros: 20 prints as 20,
        // 0.5 as 0.5.
        pdf.DrawText(QString::number(tick.value, 'g', 6), x - PdfChart::AxisSpacing, tick.y + fontSize,
                     x - PdfChart::TickLength, fontSize, TMakePdf::Align::Right, Black);
        pdf.Line(x, tick.y, x - PdfChart::TickLength, tick.y, 1, Teal);
        // The lowest tick gets no dashed grid line when it lies on the plot bottom, where Draw
        // puts the solid time axis.
        if (tick.y > chartFrame.plotBottom)
            pdf.Line(x, tick.y, x + chartFrame.plotWidth, tick.y, 1, Teal, {3, 20});
    }
    DrawAxisTitle(axis.name, fontSize);
}

// Reading upwards, ending at the plot top.
void TPdfChartRenderer::DrawAxisTitle(const QString &name, int fontSize)
{
    const QByteArray bytes = pdf.Encode(name);
    // The font gives its descent as a negative number in thousandths of the font size: -212 at
    // size 16 becomes 3.392 points.
    const double descent = -HPDF_Font_GetDescent(pdf.font) * double(fontSize) / 1000;
    pdf.SetFontSize(fontSize);
    HPDF_Page_SetRGBFill(pdf.page, 0, 0, 0);
    HPDF_Page_BeginText(pdf.page);
    // This matrix turns the text a quarter turn counterclockwise, so its width runs up the page.
    // Starting one text width below the plot top makes it end there: top 1000 and width 120 start
    // it at 880.
    HPDF_Page_SetTextMatrix(pdf.page, 0, 1, -1, 0, HPDF_REAL(AxisTitleBaseline(0, descent)),
                            HPDF_REAL(chartFrame.plotTop - pdf.TextWidth(bytes, fontSize)));
    HPDF_Page_ShowText(pdf.page, bytes.constData());
    HPDF_Page_EndText(pdf.page);
}

// The band where no threshold is violated, and a dashed line at each profile range's threshold.
void TPdfChartRenderer::DrawBand(const TPdfAxis &axis)
{
    const TAlarmBand band = AlarmBand(ThresholdBand(thresholds), axis, chartFrame);
    if (band.visible)
        pdf.FillRect(chartFrame.plotLeft, band.lower, chartFrame.plotWidth, band.upper - band.lower,
                     AlarmBandColour);
    for (const ChartThreshold &threshold : thresholds) {
        // With a minimum of -10, 5 points per degree and the plot bottom at 400, a threshold of 8
        // lies at (8 + 10) * 5 + 400 = 490.
        const double y = (threshold.celsius - double(axis.minimum)) * axis.scale + chartFrame.plotBottom;
        // Thresholds with range 0 count for the band but get no line here. Those outside the plot
        // are skipped, as their line would cross the labels or the frame.
        if (threshold.range > 0 && y >= chartFrame.plotBottom && y <= chartFrame.plotTop)
            pdf.Line(chartFrame.plotLeft, y, chartFrame.plotLeft + chartFrame.plotWidth, y, 1, Teal, {6, 4});
    }
}

void TPdfChartRenderer::DrawTimeLabels(const TTimeScale &scale, float fontSize)
{
    // Grid lines run one tick length past the time axis and so serve as its ticks; the label text
    // hangs from the same height.
    const double bottom = chartFrame.plotBottom - PdfChart::TickLength;
    for (const TTimeLabel &label : TimeLabels(scale)) {
        if (label.gridLine)
            pdf.Line(label.x, chartFrame.plotTop, label.x, bottom, 1, Teal, {3, 20});
        pdf.DrawText(label.text, label.boxLeft, bottom, label.boxLeft + PdfChart::TimeLabelWidth, fontSize,
                     TMakePdf::Align::Centre, Black);
    }
}

void TPdfChartRenderer::DrawCurve(const TChartCurve &curve)
{
    HPDF_Page_SetLineWidth(pdf.page, 2);
    HPDF_Page_SetRGBStroke(pdf.page, Teal.r, Teal.g, Teal.b);
    // Each line is a path of its own, so gaps between lines stay open. first() does not check, so
    // a line must hold at least one point.
    for (const QPolygonF &line : curve.lines) {
        HPDF_Page_MoveTo(pdf.page, HPDF_REAL(line.first().x()), HPDF_REAL(line.first().y()));
        for (int i = 1; i < line.size(); ++i)
            HPDF_Page_LineTo(pdf.page, HPDF_REAL(line[i].x()), HPDF_REAL(line[i].y()));
        HPDF_Page_Stroke(pdf.page);
    }
}

void TPdfChartRenderer::DrawSessionMarker(const TSessionMarker &marker, double markerTop, float fontSize)
{
    if (marker.dashedLine)
        pdf.Line(marker.x, chartFrame.plotTop, marker.x, chartFrame.plotBottom, 1.5f, SessionColour,
                 {10, 10});
    // Joins the first label row to the row this label was moved to, so a lowered label still leads
    // back to its time.
    if (marker.connector)
        pdf.Line(marker.x, SessionRowTop(markerTop, fontSize, 1), marker.x,
                 SessionRowTop(markerTop, fontSize, marker.row), 1.5f, SessionColour);
    pdf.DrawText(marker.text, marker.labelLeft, SessionRowTop(markerTop, fontSize, marker.row),
                 marker.labelLeft + marker.labelWidth, fontSize,
                 marker.rightAligned ? TMakePdf::Align::Right : TMakePdf::Align::Left, SessionColour);
}

// A sensor error has no temperature to place, and a mark on the curve would
// hide a value: both marks stand on the time axis, one above the other.
void TPdfChartRenderer::DrawFlagMarks(const TFlagMarks &marks)
{
    const double bottom = chartFrame.plotBottom;
    const double height = FlagMarkHeight;
    const double left = marks.x - FlagMarkWidth / 2.0;
    if (marks.sensorError) {
        pdf.FillRect(left, bottom, FlagMarkWidth, height, SensorErrorColour);
        if (!legendSensorError)
            DrawLegendEntry(TMakePdf::tr("ошибка датчика"), SensorErrorColour);
        legendSensorError = true;
    }
    if (marks.lowBattery) {
        // Stands one mark height up even when there is no sensor error, so the height alone tells
        // the two kinds apart.
        pdf.FillRect(left, bottom + height, FlagMarkWidth, height, LowBatteryColour);
        if (!legendLowBattery)
            DrawLegendEntry(TMakePdf::tr("низкий заряд"), LowBatteryColour);
        legendLowBattery = true;
    }
}

// Places an entry leftwards from legendRight. With the cursor at 900 and a text 100 wide, the text
// starts at 800, the swatch covers 790 to 796, and the next entry ends at 778.
void TPdfChartRenderer::DrawLegendEntry(const QString &text, Colour colour)
{
    constexpr double SwatchWidth = 6, Gap = 4, EntryGap = 12;
    const double width = pdf.TextWidth(pdf.Encode(text), LegendFontSize);
    const double middle = (chartFrame.plotTop + chartFrame.frameTop) / 2;
    const double textLeft = legendRight - width;
    pdf.FillRect(textLeft - Gap - SwatchWidth, middle - FlagMarkHeight / 2.0, SwatchWidth, FlagMarkHeight,
                 colour);
    pdf.DrawText(text, textLeft, chartFrame.frameTop - 1, legendRight, LegendFontSize, TMakePdf::Align::Left,
                 Black);
    legendRight = textLeft - Gap - SwatchWidth - EntryGap;
}
