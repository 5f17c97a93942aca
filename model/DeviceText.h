#pragma once

// Text fields of the logger images: fixed-size byte arrays holding a
// NUL-terminated Windows-1251 string. The conversion is done here by table
// (no locale codec), so that it is the same on every system.

#include <QByteArray>
#include <QString>

// Reads up to the first NUL, and never beyond fieldSize bytes: a field the
// logger filled to the brim has no NUL. The byte 0x98, which has no
// character in Windows-1251, is dropped.
QString FromDeviceText(const char *field, int fieldSize);
template <int N> QString FromDeviceText(const char (&field)[N])
{
    return FromDeviceText(field, N);
}

// The Windows-1251 bytes of the text, without a terminating NUL. A character
// Windows-1251 cannot show becomes '?' (one per character, also outside the
// Basic Multilingual Plane).
QByteArray ToDeviceText(const QString &text);

// Writes the text into the field, cut to fieldSize - 1 bytes, followed by
// NUL bytes up to the end of the field; never writes past it.
void ToDeviceText(const QString &text, char *field, int fieldSize);
template <int N> void ToDeviceText(const QString &text, char (&field)[N])
{
    ToDeviceText(text, field, N);
}
