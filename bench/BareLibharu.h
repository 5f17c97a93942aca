#pragma once

// The archive table drawn by a bare libharu loop: the same filled, stroked,
// centred cells, font, compression and encryption as the PDF engine, with
// none of its layout. The benchmarks compare the engine against it.

#include <QString>
#include <QStringList>
#include <QVector>

// Four cells a row, 60 rows a column, two columns a page, a header row atop
// each column; returns the milliseconds taken (-1 when the file cannot be
// written).
qint64 BareLibharuTable(const QVector<QStringList> &rows, const QString &path);
