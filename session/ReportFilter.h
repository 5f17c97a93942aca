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

#include <optional>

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

// Indices into values of the values the report prints, in order; nullopt
// when it prints every value: when the filter keeps all, and when leaving
// out sessions keeps none (a report never prints an empty table). Only
// values with violations, when there are none, prints none.
std::optional<QVector<int>> KeptValues(const QVector<ArchiveValue> &values, quint32 model,
                                       const ReportFilter &filter);
