#include "reports/PdfChartRenderer.h"

#include "reports/ChartMarks.h"
#include "reports/TMakePdf.h"

namespace {
using Colour = TMakePdf::Colour;
const Colour Black = TMakePdf::Black;
const Colour Teal = TMakePdf::Teal;
const Colour AlarmBandColour{149 / 207.f, 201 / 207.f, 197 / 207.f};
const Colour SessionColour{75 / 255.f, 136 / 255.f, 183 / 255.f};

constexpr Colour PdfColour(TMarkColour mark)
{
    return {mark.red / 255.f, mark.green / 255.f, mark.blue / 255.f};
}
const Colour SensorErrorColour = PdfColour(SensorErrorMark);
const Colour LowBatteryColour = PdfColour(LowBatteryMark);

constexpr float ChartTitleFontSize = 18;
constexpr float LegendFontSize = 12; // fits the strip between the plot and the frame
} // namespace

void TPdfChartRenderer::Begin(int fontSize, const QString &chartTitle, const QVector<TPdfAxis> &chartAxes,
                              quint32 interval, int labelStep)
{
    pdf.NewPage();
    pdf.AddSectionTitle(chartTitle, ChartTitleFontSize);
    if (!pdf.Drawing())
        return;
    chartFrame = ChartFrame(pdf.y, chartAxes.size());
    axes.clear();
    for (const TPdfAxis &axis : chartAxes)
        axes.append(ScaledAxis(axis));
    chartInterval = interval;
    chartLabelStep = labelStep;
    plotter = TChartPlotter();
    chartAlarmLabels =
        axes.isEmpty() ? QVector<TAlarmLabel>() : AlarmLabels(chartAlarm, axes[0], chartFrame, fontSize);
    chartMarkerTop = SessionMarkerTop(chartFrame, chartAlarmLabels, fontSize);
    legendRight = chartFrame.plotLeft + chartFrame.plotWidth;
    legendSensorError = legendLowBattery = false;

    pdf.SetFontSize(fontSize);
    HPDF_Page_SetLineWidth(pdf.page, 1);
    HPDF_Page_SetRGBStroke(pdf.page, 0, 0, 0);
    pdf.StrokeRect(PdfPage::LeftMargin, chartFrame.frameBottom, PdfPage::UsableWidth, PdfChart::FrameHeight);
    for (int i = 0; i < axes.size(); ++i)
        DrawAxis(i, axes[i], i == axes.size() - 1, fontSize);
    pdf.Line(chartFrame.plotLeft, chartFrame.plotBottom, chartFrame.plotLeft + chartFrame.plotWidth,
             chartFrame.plotBottom, 1, Teal);
}

void TPdfChartRenderer::DrawAxis(int index, const TPdfAxis &axis, bool last, int fontSize)
{
    const Colour colour = axes.size() == 1 ? Teal : Colour{axis.red, axis.green, axis.blue};
    const double x = AxisX(index);
    if (index == 0)
        DrawAlarmBand(axis, fontSize);
    pdf.Line(x, chartFrame.plotTop, x, chartFrame.plotBottom, 1, colour);
    for (const TAxisTick &tick : AxisTicks(axis, chartFrame)) {
        pdf.DrawText(QString::number(tick.value, 'g', 6), x - PdfChart::AxisSpacing, tick.y + fontSize,
                     x - PdfChart::TickLength, fontSize, TMakePdf::Align::Right, Black);
        pdf.Line(x, tick.y, x - PdfChart::TickLength, tick.y, 1, colour);
        if (last && tick.y > chartFrame.plotBottom)
            pdf.Line(x, tick.y, x + chartFrame.plotWidth, tick.y, 1, colour, {3, 20});
    }
    DrawAxisTitle(index, axis.name, fontSize);
}

// Reading upwards, ending at the plot top.
void TPdfChartRenderer::DrawAxisTitle(int index, const QString &name, int fontSize)
{
    const QByteArray bytes = pdf.Encode(name);
    const double descent = -HPDF_Font_GetDescent(pdf.font) * double(fontSize) / 1000;
    pdf.SetFontSize(fontSize);
    HPDF_Page_SetRGBFill(pdf.page, 0, 0, 0);
    HPDF_Page_BeginText(pdf.page);
    HPDF_Page_SetTextMatrix(pdf.page, 0, 1, -1, 0, HPDF_REAL(AxisTitleBaseline(index, descent)),
                            HPDF_REAL(chartFrame.plotTop - pdf.TextWidth(bytes, fontSize)));
    HPDF_Page_ShowText(pdf.page, bytes.constData());
    HPDF_Page_EndText(pdf.page);
}

void TPdfChartRenderer::DrawAlarmBand(const TPdfAxis &axis, int fontSize)
{
    const TAlarmBand band = AlarmBand(chartAlarm, axis, chartFrame);
    const double left = chartFrame.plotLeft;
    const double right = left + chartFrame.plotWidth;
    if (band.visible)
        pdf.FillRect(left, band.lower, chartFrame.plotWidth, band.upper - band.lower, AlarmBandColour);
    for (const TAlarmLabel &label : chartAlarmLabels)
        pdf.DrawText(AlarmLabelText(label), left, label.top, right, fontSize, TMakePdf::Align::Centre, Teal);
}

QString TPdfChartRenderer::AlarmLabelText(const TAlarmLabel &label) const
{
    QString text;
    if (label.high)
        text = label.OffScale() ? TMakePdf::tr("Верхний порог сигнализации: %1°C (вне шкалы)")
                                : TMakePdf::tr("Верхний порог сигнализации: %1°C");
    else
        text = label.OffScale() ? TMakePdf::tr("Нижний порог сигнализации: %1°C (вне шкалы)")
                                : TMakePdf::tr("Нижний порог сигнализации: %1°C");
    return text.arg(label.high ? chartAlarm.highValue : chartAlarm.lowValue, 0, 'f', 1);
}

void TPdfChartRenderer::SetPointCount(quint32 count, float fontSize)
{
    chartFontSize = fontSize;
    const TChartScale scale = ChartScaleFor(count, chartFrame.plotWidth, chartInterval, chartLabelStep);
    plotter = TChartPlotter(
        chartFrame, axes, scale, count, fontSize, chartMarkerTop,
        [this, fontSize](const QString &text) { return pdf.TextWidth(pdf.Encode(text), fontSize); });
}

void TPdfChartRenderer::AddPoint(int axisIndex, float value, TChartValueFlags flags, int session,
                                 const QDateTime &time)
{
    if (!pdf.Drawing())
        return;
    const TChartStep step = plotter.Add(axisIndex, value, flags, session, time);
    if (step.label)
        DrawTimeLabel(*step.label);
    if (step.marker)
        DrawSessionMarker(*step.marker);
    if (step.segment) {
        const TPdfAxis &axis = axes[axisIndex];
        const Colour colour = axes.size() == 1 ? Teal : Colour{axis.red, axis.green, axis.blue};
        pdf.Line(step.segment->x1(), step.segment->y1(), step.segment->x2(), step.segment->y2(), 2, colour);
    }
    if (step.flags)
        DrawFlagMarks(*step.flags);
}

void TPdfChartRenderer::DrawTimeLabel(const TTimeLabel &label)
{
    const double bottom = chartFrame.plotBottom - PdfChart::TickLength;
    if (label.gridLine)
        pdf.Line(label.x, chartFrame.plotTop, label.x, bottom, 1, Teal, {3, 20});
    pdf.DrawText(label.text, label.boxLeft, bottom, label.boxLeft + PdfChart::TimeLabelWidth,
                 float(chartFontSize), TMakePdf::Align::Centre, Black);
}

void TPdfChartRenderer::DrawSessionMarker(const TSessionMarker &marker)
{
    if (marker.dashedLine)
        pdf.Line(marker.x, chartFrame.plotTop, marker.x, chartFrame.plotBottom, 1.5f, SessionColour,
                 {10, 10});
    if (marker.connector)
        pdf.Line(marker.x, plotter.LabelRowTop(1), marker.x, plotter.LabelRowTop(marker.row), 1.5f,
                 SessionColour);
    pdf.DrawText(marker.text, marker.labelLeft, plotter.LabelRowTop(marker.row),
                 marker.labelLeft + marker.labelWidth, float(chartFontSize),
                 marker.rightAligned ? TMakePdf::Align::Right : TMakePdf::Align::Left, SessionColour);
}

// A sensor error has no temperature to place, and a mark on the curve would
// hide a value: both marks stand on the time axis, one above the other.
void TPdfChartRenderer::DrawFlagMarks(const TFlagMarks &marks)
{
    const double bottom = chartFrame.plotBottom;
    const double height = PdfChart::FlagMarkHeight;
    if (marks.sensorError) {
        pdf.Line(marks.x, bottom, marks.x, bottom + height, 2, SensorErrorColour);
        if (!legendSensorError)
            DrawLegendEntry(TMakePdf::tr("ошибка датчика"), SensorErrorColour);
        legendSensorError = true;
    }
    if (marks.lowBattery) {
        pdf.Line(marks.x, bottom + height, marks.x, bottom + 2 * height, 2, LowBatteryColour);
        if (!legendLowBattery)
            DrawLegendEntry(TMakePdf::tr("низкий заряд"), LowBatteryColour);
        legendLowBattery = true;
    }
}

void TPdfChartRenderer::DrawLegendEntry(const QString &text, Colour colour)
{
    constexpr double SwatchWidth = 6, Gap = 4, EntryGap = 12;
    const double width = pdf.TextWidth(pdf.Encode(text), LegendFontSize);
    const double middle = (chartFrame.plotTop + chartFrame.frameTop) / 2;
    const double textLeft = legendRight - width;
    pdf.FillRect(textLeft - Gap - SwatchWidth, middle - PdfChart::FlagMarkHeight / 2, SwatchWidth,
                 PdfChart::FlagMarkHeight, colour);
    pdf.DrawText(text, textLeft, chartFrame.frameTop - 1, legendRight, LegendFontSize, TMakePdf::Align::Left,
                 Black);
    legendRight = textLeft - Gap - SwatchWidth - EntryGap;
}
