#pragma once

// How the downloads table keeps a download's bytes: its packed column says
// which packing its bytes column holds. Erased memory and slow curves make a
// logger file a fraction of its size, and less to write and to sync.

#include <QByteArray>

#include <optional>

namespace Library {

enum class Packing : int
{
    None = 0, // the bytes as they came (schema version 2 and before)
    Zlib = 1, // qCompress (schema version 3)
    Zstd = 2, // one zstd frame with its content size (schema version 4 on)
};

// Packs with zstd, level 1: several times faster than zlib, and smaller.
// Null when zstd fails, which only running out of memory makes it do.
std::optional<QByteArray> PackBytes(const QByteArray &bytes);

// Null when the stored bytes do not unpack, or would unpack to more than any
// logger file holds.
std::optional<QByteArray> UnpackBytes(const QByteArray &stored, int packing);

} // namespace Library
