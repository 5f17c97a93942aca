#pragma once

// Whether a path may take a program's output. A write replaces the file it
// names, so a target that is one of the run's inputs (under any name or link),
// the library, a folder, a device, a FIFO or a socket would be destroyed or
// turned into a plain file: such a target is refused before anything is
// written. Files are compared by device and inode after following links,
// never by name; a target not written yet is compared by where it would land
// (its folder resolved), so that two outputs of one run cannot meet there.

#include <QString>
#include <QStringList>

namespace OutputTarget {

enum class Refused
{
    None,
    Folder,
    Device,
    Fifo,
    Socket,
    NotRegular,
    Input, // one of the files the run must not overwrite
};

struct Verdict
{
    Refused why = Refused::None;
    QString input; // for Input: the protected file it is
};

// protectedFiles: files the run must not overwrite (missing ones are ignored
// unless the target would land on the same name).
Verdict Check(const QString &path, const QStringList &protectedFiles);
// One English line for the command-line tools; empty for Refused::None.
QString Text(const QString &path, const Verdict &verdict);
// Check() and Text() in one: empty when path may be written.
QString Refusal(const QString &path, const QStringList &protectedFiles);

// What path is, links followed: None for a regular file or for nothing at
// all, without opening it (opening a FIFO waits for a writer).
Refused KindOf(const QString &path);
// What an open file is (NotRegular when fstat fails).
Refused KindOf(int descriptor);
// An SQLite library's own files: the database, its -wal and its -shm.
QStringList SqliteFiles(const QString &databasePath);

} // namespace OutputTarget
