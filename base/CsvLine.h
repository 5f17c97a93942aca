#pragma once

// One line of the CSV files the program writes for spreadsheets: RFC 4180
// quoting, commas, CR LF. Every CSV of the program is written through it, so
// that they all quote alike; the caller encodes the whole text as UTF-8.

#include <QString>
#include <QStringList>

// The fields separated by commas and ended by CR LF; a field holding a
// quote, a comma or a line break is quoted, its quotes doubled.
QString CsvLine(const QStringList &fields);
