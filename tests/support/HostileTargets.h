#pragma once

// Header only: the targets no writer of the suite may write over, made where
// a test's writer is about to write. A writer is given a path; each target
// kind puts something there that a write would destroy or turn into a plain
// file: the run's input (itself, a link or a hard link to it), the library
// (itself or a link to its -wal), a folder, a device, a FIFO, a socket, or
// the run's other output. Snapshot() tells whether it survived.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QtTest>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace HostileTargets {

// The files of one writer's run: the input it reads, the library it uses (an
// existing SQLite file) and another output of the same run.
struct Run
{
    QString input;
    QString library;
    QString otherOutput;
};

enum class Kind
{
    Input, // the run's input is the target itself
    LinkToInput,
    HardLinkToInput,
    Library,    // the run's library is the target itself
    LibraryWal, // a link to the library's -wal
    Folder,
    Device,
    Fifo,
    Socket,
    OtherOutput, // a link to where the run's other output goes
};

// Every kind with its row name.
inline QVector<QPair<QByteArray, Kind>> Kinds()
{
    return {{"the input", Kind::Input},
            {"a link to the input", Kind::LinkToInput},
            {"a hard link to the input", Kind::HardLinkToInput},
            {"the library", Kind::Library},
            {"the library's -wal", Kind::LibraryWal},
            {"a folder", Kind::Folder},
            {"a device", Kind::Device},
            {"a FIFO", Kind::Fifo},
            {"a socket", Kind::Socket},
            {"the other output", Kind::OtherOutput}};
}

// The kinds as rows of a data table with the column "kind".
inline void AddRows()
{
    QTest::addColumn<Kind>("kind");
    for (const auto &[name, kind] : Kinds())
        QTest::newRow(name.constData()) << kind;
}

inline bool MakeSocket(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (size_t(name.size()) >= sizeof(address.sun_path))
        return false;
    qstrcpy(address.sun_path, name.constData());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0;
    if (fd >= 0)
        ::close(fd); // the socket's file stays
    return bound;
}

inline bool Link(const QString &target, const QString &path)
{
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()) == 0;
}

// Puts the target of kind at path; for Input and Library the run's input or
// library moves there (run is changed). False when it cannot be made.
inline bool Make(Kind kind, const QString &path, Run &run)
{
    const QByteArray name = QFile::encodeName(path);
    switch (kind) {
    case Kind::Input:
    case Kind::Library: {
        QString &moved = kind == Kind::Input ? run.input : run.library;
        if (!QFile::rename(moved, path))
            return false;
        moved = path;
        return true;
    }
    case Kind::LinkToInput:
        return Link(run.input, path);
    case Kind::HardLinkToInput:
        return ::link(QFile::encodeName(run.input).constData(), name.constData()) == 0;
    case Kind::LibraryWal:
        return Link(run.library + "-wal", path);
    case Kind::Folder:
        return QDir().mkpath(path);
    case Kind::Device:
        return Link("/dev/null", path);
    case Kind::Fifo:
        return ::mkfifo(name.constData(), 0600) == 0;
    case Kind::Socket:
        return MakeSocket(path);
    case Kind::OtherOutput:
        return Link(run.otherOutput, path);
    }
    return false;
}

// What is at path, links not followed, and a regular file's bytes: equal
// before and after a refused write.
inline QByteArray Snapshot(const QString &path)
{
    struct stat info
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return QByteArray("none");
    QByteArray shot = QByteArray::number(qulonglong(info.st_mode)) + ' ' +
                      QByteArray::number(qulonglong(info.st_ino)) + ' ' +
                      QFile::encodeName(QFileInfo(path).symLinkTarget());
    if (S_ISREG(info.st_mode)) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            shot += file.readAll();
    }
    return shot;
}

} // namespace HostileTargets

Q_DECLARE_METATYPE(HostileTargets::Kind)
