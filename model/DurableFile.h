#pragma once

// Writes a whole file or nothing: the bytes go to a temporary file beside the
// target, which replaces it only once complete, so a full volume or a pulled
// stick leaves the previous file as it was. For a logger volume the bytes are
// also flushed to the device before the write counts as done, because the
// user unplugs the logger as soon as we say "saved".

#include <QByteArray>
#include <QFileDevice>
#include <QString>

namespace DurableFile {

enum Sync
{
    NoSync,
    SyncToDevice,
};

// False when any step fails (open, write, rename, flush); error, when given,
// then names the operating system's reason ("No space left on device").
bool Write(const QString &path, const QByteArray &bytes, Sync sync, QString *error = nullptr);

// Writes all of bytes to an open file, going on after a short write so that
// the write that fails gives the system's reason (a file-size limit first
// shows as a short count); false when a write fails.
bool WriteAll(QFileDevice &file, const QByteArray &bytes);

} // namespace DurableFile
