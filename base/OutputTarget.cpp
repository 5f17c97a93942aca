#include "base/OutputTarget.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace OutputTarget {

namespace {
// stat() follows links, so a link to an input is the input.
bool Resolve(const QString &path, struct stat &info)
{
    return ::stat(QFile::encodeName(path).constData(), &info) == 0;
}

Refused KindOf(const struct stat &info)
{
    if (S_ISREG(info.st_mode))
        return Refused::None;
    if (S_ISDIR(info.st_mode))
        return Refused::Folder;
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
        return Refused::Device;
    if (S_ISFIFO(info.st_mode))
        return Refused::Fifo;
    if (S_ISSOCK(info.st_mode))
        return Refused::Socket;
    return Refused::NotRegular;
}
} // namespace

Verdict Check(const QString &path, const QStringList &protectedFiles)
{
    struct stat target
    {
    };
    if (path.isEmpty() || !Resolve(path, target))
        return {}; // a new file: nothing is there to destroy
    if (const Refused kind = KindOf(target); kind != Refused::None)
        return {kind, QString()};
    for (const QString &file : protectedFiles) {
        struct stat input
        {
        };
        if (Resolve(file, input) && input.st_dev == target.st_dev && input.st_ino == target.st_ino)
            return {Refused::Input, file};
    }
    return {};
}

QString Text(const QString &path, const Verdict &verdict)
{
    const QString shown = QDir::toNativeSeparators(path);
    switch (verdict.why) {
    case Refused::None:
        return QString();
    case Refused::Folder:
        return QStringLiteral("%1 is a folder, not a file to write").arg(shown);
    case Refused::Device:
        return QStringLiteral("%1 is a device, not a file to write").arg(shown);
    case Refused::Fifo:
        return QStringLiteral("%1 is a FIFO, not a file to write").arg(shown);
    case Refused::Socket:
        return QStringLiteral("%1 is a socket, not a file to write").arg(shown);
    case Refused::NotRegular:
        return QStringLiteral("%1 is no regular file").arg(shown);
    case Refused::Input:
        return QStringLiteral("%1 is %2, which must not be overwritten")
            .arg(shown, QDir::toNativeSeparators(verdict.input));
    }
    return QString();
}

QString Refusal(const QString &path, const QStringList &protectedFiles)
{
    return Text(path, Check(path, protectedFiles));
}

QStringList SqliteFiles(const QString &databasePath)
{
    return {databasePath, databasePath + QStringLiteral("-wal"), databasePath + QStringLiteral("-shm")};
}

} // namespace OutputTarget
