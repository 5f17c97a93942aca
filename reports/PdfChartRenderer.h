#pragma once

// The temperature chart of the PDF report, drawn on a page of a TMakePdf
// document: frame, axis with the threshold band, the time axis, each
// session's line with its marker, the flag marks with their legend and the
// threshold labels. Where each goes is decided in PdfChart.h; this only
// draws it. TMakePdf hands its chart calls here.

#include "reports/PdfChart.h"
#include "reports/TMakePdf.h"

#include <QString>
#include <QVector>

class TPdfChartRenderer
{
public:
    explicit TPdfChartRenderer(TMakePdf &pdf) : pdf(pdf) {}

    void SetThresholds(const QVector<ChartThreshold> &limits) { thresholds = limits; }
    // A new page with the chart of the points (ChartPoints: by session, each in time order).
    void Draw(int fontSize, const QString &chartTitle, const TPdfAxis &chartAxis,
              const QVector<ChartPoint> &points);

private:
    void DrawAxis(const TPdfAxis &axis, int fontSize);
    void DrawAxisTitle(const QString &name, int fontSize);
    void DrawBand(const TPdfAxis &axis);
    void DrawTimeLabels(const TTimeScale &scale, float fontSize);
    void DrawCurve(const TChartCurve &curve);
    void DrawSessionMarker(const TSessionMarker &marker, double markerTop, float fontSize);
    void DrawFlagMarks(const TFlagMarks &marks);
    void DrawLegendEntry(const QString &text, TMakePdf::Colour colour);

    TMakePdf &pdf;
    QVector<ChartThreshold> thresholds;
    TChartFrame chartFrame;
    // The legend names each kind of flag mark once it occurs, right to left.
    double legendRight = 0;
    bool legendSensorError = false, legendLowBattery = false;
};
