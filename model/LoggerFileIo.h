#pragma once

// Reading logger files: from an attached logger's volume, or a saved copy
// the user opens. What the bytes mean is model/LoggerFile.h's.

#include "model/LoggerFile.h"
#include "model/LoggerStorageInfo.h"

#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QString>

// A logger file as read: the record it was read for, its bytes and what they
// decode to (images.error None when they were read and decoded whole).
struct LoggerFileLoad
{
    LoggerStorageInfo record;
    QByteArray bytes;
    LoggerFileImages images;

    // Read and decoded whole; a load never made holds no images.
    bool Good() const { return images.error == LoggerFileError::None && images.archive; }
};

// The bytes of an open logger file, up to one more than the largest logger
// file (which tells a file that is too long); ReadFailed when the device
// fails on the way, so that a half-read file is never taken for a whole one.
LoggerFileError ReadLoggerFileBytes(QIODevice &file, QByteArray &bytes);
// What path is when it is there but no regular file (a folder, FIFO, socket
// or device; links followed), in a few words of the user's language, found
// without opening it: opening a FIFO waits for a writer for ever. Empty for
// a regular file and for nothing at all.
QString NonRegularFileRefusal(const QString &path);
// Why the file at path cannot be read, the same way: no regular file, or a
// missing or an unreadable one. Empty for a readable regular file.
QString LoggerFileReadRefusal(const QString &path);
// Opens the file at path for reading when it is a readable regular file;
// false with the reason otherwise. It is checked before opening and again on
// the file opened without waiting, so that a FIFO put in its place between
// the two cannot hold the reader.
bool OpenRegularFile(QFile &file, const QString &path, QString &refusal);
// The bytes of the logger file at path as ReadLoggerFileBytes reads them;
// empty when it is refused, cannot be opened or read whole.
QByteArray LoggerFileBytes(const QString &path);

// The file of the record: FilePath when set; else SETTINGS.BIN of a
// settings-only volume or ARCHIVE.BIN; empty when the record names neither.
QString LoggerFilePath(const LoggerStorageInfo &storage);

// Reads the file the record names as the logger's own reader does (of a
// settings-only volume the header only; what follows the blocks of a
// logger's file is left out, a saved NFC section kept) and decodes it: the clock is the record's file time,
// the temperature the volume's.
LoggerFileLoad ReadLoggerFileLoad(const LoggerStorageInfo &record);

// Reads a saved SETTINGS.BIN or ARCHIVE.BIN (a copy from a logger volume or
// an archive saved by the application) once and decodes it; its record names
// the file: serial number, settings-only when the file holds no more than its
// header, file time, FilePath. A bad file gets its reason in one line.
LoggerFileLoad OpenSavedLoggerFile(const QString &path, QString &reason);
// The same for bytes that are not in a file (a download of the library): name
// stands for the file in the record's FilePath.
LoggerFileLoad LoadSavedLoggerBytes(const QByteArray &bytes, DeviceTime fileTime, const QString &name,
                                    QString &reason);
