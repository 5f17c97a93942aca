#include "model/DurableFile.h"

#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace DurableFile {
namespace {
// fsync of a file or of a directory, so that the rename is on the device too.
bool SyncPath(const QString &path, QString *error)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    bool synced = fd >= 0 && (::fsync(fd) == 0 || errno == EINVAL); // EINVAL: the file system cannot sync
    if (!synced && error)
        *error = QString::fromLocal8Bit(std::strerror(errno));
    if (fd >= 0)
        ::close(fd);
    return synced;
}

bool Failed(const QFileDevice &file, QString *error)
{
    if (error)
        *error = file.errorString();
    return false;
}
} // namespace

bool WriteAll(QFileDevice &file, const QByteArray &bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

bool Write(const QString &path, const QByteArray &bytes, Sync sync, QString *error)
{
    QSaveFile file(path);
    // Unbuffered: a short write on a full volume then shows as a short count,
    // where a buffered flush would take it for success.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return Failed(file, error);
    if (!WriteAll(file, bytes)) {
        Failed(file, error);
        file.cancelWriting();
        return false;
    }
    if (!file.commit())
        return Failed(file, error);
    if (QFileInfo(path).size() != bytes.size()) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(EIO));
        return false;
    }
    if (sync == NoSync)
        return true;
    return SyncPath(path, error) && SyncPath(QFileInfo(path).absolutePath(), error);
}

} // namespace DurableFile
