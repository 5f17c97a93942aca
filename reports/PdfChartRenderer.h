#pragma once

// The temperature chart of the PDF report, drawn on the pages of a TMakePdf
// document: frame, axes with the alarm band, the curve, time labels, session
// markers and the flag marks with their legend. Where each goes is decided
// in PdfChart.h; this only draws it. TMakePdf hands its chart calls here.

#include "reports/PdfChart.h"
#include "reports/TMakePdf.h"

#include <QDateTime>
#include <QString>
#include <QVector>

class TPdfChartRenderer
{
public:
    explicit TPdfChartRenderer(TMakePdf &pdf) : pdf(pdf) {}

    void SetAlarm(const TChartAlarm &alarm) { chartAlarm = alarm; }
    // A new page with the chart's title, frame and axes.
    void Begin(int fontSize, const QString &chartTitle, const QVector<TPdfAxis> &chartAxes, quint32 interval,
               int labelStep);
    void SetPointCount(quint32 count, float fontSize);
    void AddPoint(int axisIndex, float value, TChartValueFlags flags, int session, const QDateTime &time);
    // The document is gone: nothing of its chart is kept.
    void Discard() { plotter = TChartPlotter(); }

private:
    void DrawAxis(int index, const TPdfAxis &axis, bool last, int fontSize);
    void DrawAxisTitle(int index, const QString &name, int fontSize);
    void DrawAlarmBand(const TPdfAxis &axis, int fontSize);
    QString AlarmLabelText(const TAlarmLabel &label) const;
    void DrawTimeLabel(const TTimeLabel &label);
    void DrawSessionMarker(const TSessionMarker &marker);
    void DrawFlagMarks(const TFlagMarks &marks);
    void DrawLegendEntry(const QString &text, TMakePdf::Colour colour);

    TMakePdf &pdf;
    TChartAlarm chartAlarm;
    QVector<TAlarmLabel> chartAlarmLabels;
    TChartFrame chartFrame;
    QVector<TPdfAxis> axes;
    quint32 chartInterval = 1;
    int chartLabelStep = 1;
    double chartFontSize = 0;
    double chartMarkerTop = 0;
    TChartPlotter plotter;
    // The legend names each kind of flag mark once it occurs, right to left.
    double legendRight = 0;
    bool legendSensorError = false, legendLowBattery = false;
};
