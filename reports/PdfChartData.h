#pragma once

// What the archive's temperature chart needs from the values: the axis that
// holds them, the time between values and the spacing of time labels. Works
// on the decoded numbers, so flagged values (sensor error, low battery) are
// plotted as measured.

#include "model/ArchiveValues.h"
#include "reports/PdfChart.h"

struct TChartSeries
{
    TPdfAxis axis;
    quint32 interval = 1; // seconds between consecutive values, > 0
    int labelStep = 1;    // seconds between time labels, > 0
};

// The axis spans the values with a margin, at least two degrees, so that a
// flat temperature still has a plot. The interval is the record interval of
// the blocks (two values of one block), never a difference across blocks,
// which may be out of time order after the memory wrapped.
TChartSeries TemperatureChartSeries(const QVector<ArchiveValue> &values, const QString &axisName);
