/*
 * Decides whether an output may be written by asking the file system what the path leads to. Check
 * first rejects what isn't a regular file, then compares the target with each protected file
 * through SameFile. An existing target is matched by identity, a missing one by the place Landing
 * computes. Nothing is opened or changed, so the answer holds only for the moment of the call.
 */
#include "base/OutputTarget.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace OutputTarget {

namespace {
// stat() follows links, so a link to an input is the input.
bool Resolve(const QString &path, struct stat &info)
{
    // False on every stat failure, which includes a missing file and a dangling link.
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

// Where a file that is not there yet would be created: a dangling link's
// target (a write follows the link), in its folder with links resolved.
QString Landing(const QString &path, int links = 0)
{
    const QFileInfo info(path);
    constexpr int MaxLinks = 40; // the kernel's own limit
    // The count ends the recursion on links that point at each other; after 40 steps the path
    // reached is taken as it stands.
    if (info.isSymLink() && links < MaxLinks)
        return Landing(info.symLinkTarget(), links + 1);
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    // canonicalFilePath() is empty when the folder doesn't exist, so the plain absolute path has
    // to serve for the comparison.
    return folder.isEmpty() ? info.absoluteFilePath() : QDir(folder).filePath(info.fileName());
}

// target is null when the output doesn't exist yet. If just one of the two files exists, they
// can't be the same and both returns give false.
bool SameFile(const QString &path, const struct stat *target, const QString &file)
{
    struct stat other
    {
    };
    // An inode number is unique only within its device, so both must match.
    if (target && Resolve(file, other))
        return other.st_dev == target->st_dev && other.st_ino == target->st_ino;
    return !target && !QFileInfo::exists(file) && Landing(path) == Landing(file);
}

QString KindName(Refused kind)
{
    switch (kind) {
    case Refused::Folder:
        return QStringLiteral("a folder");
    case Refused::Device:
        return QStringLiteral("a device");
    case Refused::Fifo:
        return QStringLiteral("a FIFO");
    case Refused::Socket:
        return QStringLiteral("a socket");
    case Refused::None:
    case Refused::NotRegular:
    case Refused::Input:
        break;
    }
    return QStringLiteral("no regular file");
}
} // namespace

Verdict Check(const QString &path, const QStringList &protectedFiles)
{
    if (path.isEmpty())
        return {};
    struct stat info
    {
    };
    const bool exists = Resolve(path, info);
    // The kind is tested before the protected list, so a folder that is also listed is reported as
    // a folder.
    if (exists && KindOf(info) != Refused::None)
        return {KindOf(info), QString()};
    for (const QString &file : protectedFiles) {
        if (!file.isEmpty() && SameFile(path, exists ? &info : nullptr, file))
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
    case Refused::Device:
    case Refused::Fifo:
    case Refused::Socket:
        return QStringLiteral("%1 is %2, not a file to write").arg(shown, KindName(verdict.why));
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

Refused KindOf(const QString &path)
{
    struct stat info
    {
    };
    // A path that can't be resolved counts as None here, whereas a descriptor that can't be
    // examined counts as NotRegular.
    return Resolve(path, info) ? KindOf(info) : Refused::None;
}

Refused KindOf(int descriptor)
{
    struct stat info
    {
    };
    return ::fstat(descriptor, &info) == 0 ? KindOf(info) : Refused::NotRegular;
}

QStringList SqliteFiles(const QString &databasePath)
{
    return {databasePath, databasePath + QStringLiteral("-wal"), databasePath + QStringLiteral("-shm")};
}

} // namespace OutputTarget
