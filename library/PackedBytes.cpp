/*
 * Packs a download's bytes with zstd and unpacks them by the packing number kept with them, so
 * rows stored under an earlier packing stay readable. Both compressed paths check the size the
 * data claims against SavedNfcMaxFileSize before unpacking, so a damaged row cannot demand a huge
 * buffer. Failure is a null optional, distinct from empty bytes.
 */
#include "library/PackedBytes.h"

#include "model/LoggerFile.h"

#include <QtEndian>

#include <zstd.h>

namespace Library {

namespace {
constexpr int ZstdLevel = 1;

std::optional<QByteArray> UnpackZstd(const QByteArray &stored)
{
    const unsigned long long size = ZSTD_getFrameContentSize(stored.constData(), size_t(stored.size()));
    if (size == ZSTD_CONTENTSIZE_ERROR || size == ZSTD_CONTENTSIZE_UNKNOWN ||
        size > unsigned(LoggerFile::SavedNfcMaxFileSize))
        return std::nullopt;
    QByteArray bytes(int(size), Qt::Uninitialized);
    const size_t written =
        ZSTD_decompress(bytes.data(), size_t(bytes.size()), stored.constData(), size_t(stored.size()));
    // Fewer bytes than the header claims would leave the tail of the buffer uninitialized, so that
    // counts as failure too.
    if (ZSTD_isError(written) || written != size)
        return std::nullopt;
    return bytes;
}
} // namespace

std::optional<QByteArray> PackBytes(const QByteArray &bytes)
{
    QByteArray packed(int(ZSTD_compressBound(size_t(bytes.size()))), Qt::Uninitialized);
    const size_t size = ZSTD_compress(packed.data(), size_t(packed.size()), bytes.constData(),
                                      size_t(bytes.size()), ZstdLevel);
    if (ZSTD_isError(size))
        return std::nullopt;
    packed.truncate(int(size));
    return packed;
}

std::optional<QByteArray> UnpackBytes(const QByteArray &stored, int packing)
{
    switch (Packing(packing)) {
    case Packing::None:
        return stored;
    case Packing::Zlib: {
        // qUncompress takes the size its prefix claims; a logger file is never larger.
        const quint32 claimed = stored.size() >= 4 ? qFromBigEndian<quint32>(stored.constData()) : 0;
        if (claimed > unsigned(LoggerFile::SavedNfcMaxFileSize))
            return std::nullopt;
        const QByteArray bytes = qUncompress(stored);
        // Empty output means failure only if the prefix claimed bytes: a claim of 12 gives null, a
        // claim of 0 gives empty bytes.
        return bytes.isEmpty() && claimed != 0 ? std::nullopt : std::optional<QByteArray>(bytes);
    }
    case Packing::Zstd:
        return UnpackZstd(stored);
    }
    // Reached for a packing number outside the enum.
    return std::nullopt;
}

} // namespace Library
