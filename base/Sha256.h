#pragma once

// The SHA-256 that identifies stored logger data and issued reports, as
// lower-case hex.

#include <QByteArray>
#include <QString>

QString Sha256Hex(const QByteArray &bytes);
