#pragma once

// The archive's temperature chart from its values: the axis that holds
// them, the time between values and the spacing of time labels, and the
// chart page drawn from them.

#include "model/ArchiveValues.h"
#include "reports/PdfChart.h"

class TMakePdf;

struct TChartSeries
{
    TPdfAxis axis;
    quint32 interval = 1; // seconds between consecutive values, > 0
    int labelStep = 1;    // seconds between time labels, > 0
};

// The axis spans the measured values with a margin, at least two degrees,
// so that a flat temperature still has a plot. A sensor error carries no
// temperature (its number is a fault code), so it takes no part; a value on
// a low battery is measured and does. The interval is the record interval of
// the blocks (two values of one block), never a difference across blocks,
// which may be out of time order after the memory wrapped.
TChartSeries TemperatureChartSeries(const QVector<ArchiveValue> &values, const QString &axisName);

// A chart page of the values in their order (each one's flags and session
// with it); nothing with fewer than two values.
void DrawTemperatureChart(TMakePdf &pdf, const QVector<ArchiveValue> &values, int fontSize,
                          const QString &title, const QString &axisName);
