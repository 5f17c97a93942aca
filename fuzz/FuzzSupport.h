#pragma once

// Helpers shared by the fuzz targets: a Qt application object for the code
// that needs one, and reading the front of the input as parameters.

#include <QByteArray>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>

namespace Fuzz {

// The input as Qt bytes, without copying.
inline QByteArray Bytes(const uint8_t *data, size_t size)
{
    return QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
}

// Takes one byte from the front of the input (0 when it is empty).
inline quint8 TakeByte(const uint8_t *&data, size_t &size)
{
    if (size == 0)
        return 0;
    --size;
    return *data++;
}

} // namespace Fuzz
