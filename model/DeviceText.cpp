/*
 * Converts between QString and the single-byte Windows-1251 text of the logger images. Both
 * directions split the byte range alike: ASCII as it is, Cyrillic letters by a fixed offset, the
 * rest through UpperHalf, which is indexed for reading and searched for writing. The field-writing
 * overload builds on the one that returns bytes.
 */
#include "model/DeviceText.h"

#include <QVector>

#include <algorithm>
#include <cstring>

namespace {
constexpr char Unmappable = '?';
constexpr uint NoCharacter = 0;

// Unicode of the Windows-1251 bytes 0x80..0xBF; 0x98 has no character. The
// bytes 0xC0..0xFF are the Cyrillic letters U+0410..U+044F in order.
constexpr uint UpperHalf[64] = {
    0x0402,      0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, // 80
    0x20AC,      0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, // 88
    0x0452,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90
    NoCharacter, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, // 98
    0x00A0,      0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, // A0
    0x0401,      0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, // A8
    0x00B0,      0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, // B0
    0x0451,      0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, // B8
};
constexpr uchar UpperHalfFirst = 0x80;
constexpr uchar CyrillicFirstByte = 0xC0;
constexpr uint CyrillicFirst = 0x0410; // А
constexpr uint CyrillicLast = 0x044F;  // я

char ToDeviceByte(uint codePoint)
{
    if (codePoint < UpperHalfFirst)
        return char(codePoint);
    // The letter U+044F becomes 0xC0 + 0x3F = 0xFF.
    if (codePoint >= CyrillicFirst && codePoint <= CyrillicLast)
        return char(CyrillicFirstByte + (codePoint - CyrillicFirst));
    const uint *end = UpperHalf + 64;
    // The NoCharacter entry cannot be matched here, since code point 0 has already returned as
    // ASCII. U+20AC is found at index 8 and gives 0x88.
    const uint *found = std::find(UpperHalf, end, codePoint);
    if (found == end)
        return Unmappable;
    return char(UpperHalfFirst + (found - UpperHalf));
}
} // namespace

QString FromDeviceText(const char *field, int fieldSize)
{
    QString text;
    for (int i = 0; i < fieldSize && field[i] != '\0'; ++i) {
        // char may be signed; without the cast, bytes from 0x80 up could be negative and pass for
        // ASCII.
        const uchar byte = uchar(field[i]);
        if (byte < UpperHalfFirst)
            text.append(QChar(byte));
        else if (byte >= CyrillicFirstByte)
            text.append(QChar(CyrillicFirst + (byte - CyrillicFirstByte)));
        else if (UpperHalf[byte - UpperHalfFirst] != NoCharacter)
            text.append(QChar(UpperHalf[byte - UpperHalfFirst]));
    }
    return text;
}

QByteArray ToDeviceText(const QString &text)
{
    QByteArray bytes;
    // UCS-4 turns a surrogate pair into one code point, hence one '?' and not two.
    const QVector<uint> codePoints = text.toUcs4();
    bytes.reserve(codePoints.size());
    for (uint codePoint : codePoints)
        bytes.append(ToDeviceByte(codePoint));
    return bytes;
}

void ToDeviceText(const QString &text, char *field, int fieldSize)
{
    if (fieldSize <= 0)
        return;
    const QByteArray bytes = ToDeviceText(text);
    // One byte stays free for the NUL: ten characters in an 8-byte field keep seven. A cut cannot
    // split a character, as each takes one byte.
    const int length = qMin(int(bytes.size()), fieldSize - 1);
    std::memcpy(field, bytes.constData(), size_t(length));
    std::memset(field + length, 0, size_t(fieldSize - length));
}
