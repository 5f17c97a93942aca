#pragma once

// A full ARCHIVE.BIN for the benchmarks: every one of the 514 slots used,
// ten sessions of data blocks, each followed by its statistics block, about
// 62,000 values in all.

#include "model/VialtoDataStruct.h"

#include <QByteArray>
#include <QString>

namespace FullArchive {
constexpr int Sessions = 10;

// The file's bytes for a USB logger model (1, 2, 3); every ninth value violates a threshold.
// A serial other than 0 replaces the fixture header's.
QByteArray Bytes(quint32 model, quint32 serial = 0);
// Writes the file into the directory and returns its path.
QString Write(const QString &directory, quint32 model);
// The peak resident memory of this process so far, in KiB (VmHWM).
qint64 PeakKiB();
// Its resident memory now, in KiB (VmRSS).
qint64 ResidentKiB();
} // namespace FullArchive
