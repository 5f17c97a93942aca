#pragma once

// Which archive values a report carries: the sessions the user left in, and
// either every value or only those with a violation. Alarm and profile
// loggers flag violations themselves; for the basic models a value violates
// when it does not lie strictly between thresholds the user chose. Decided
// from the decoded values, never from a table's texts, so that the report
// tab, the report program and the tests agree.

#include "model/ArchiveValues.h"

#include <QSet>
#include <QVector>

struct ReportFilter
{
    QSet<quint32> hiddenSessions;
    bool violationsOnly = false;
    // Basic models only: the logger records no violations of its own.
    double lowerThreshold = 0;
    double upperThreshold = 0;

    bool KeepsAll() const { return hiddenSessions.isEmpty() && !violationsOnly; }
    // A value with a sensor error is judged by its recorded number like any other.
    bool Keeps(const ArchiveValue &value, quint32 model) const;
};

// Indices into values of the values the report prints, in order. Empty when
// the filter keeps every value, and also when it keeps none: a report never
// prints an empty table, it prints every value instead.
QVector<int> KeptValues(const QVector<ArchiveValue> &values, quint32 model, const ReportFilter &filter);
