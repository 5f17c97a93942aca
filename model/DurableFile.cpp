#include "model/DurableFile.h"

#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace DurableFile {
namespace {
// fsync of a file or of a directory, so that the rename is on the device too.
bool SyncPath(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL; // EINVAL: the file system cannot sync
    ::close(fd);
    return synced;
}
} // namespace

bool Write(const QString &path, const QByteArray &bytes, Sync sync)
{
    QSaveFile file(path);
    // Unbuffered: a short write on a full volume then shows as a short count,
    // where a buffered flush would take it for success.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit() || QFileInfo(path).size() != bytes.size())
        return false;
    if (sync == NoSync)
        return true;
    return SyncPath(path) && SyncPath(QFileInfo(path).absolutePath());
}

} // namespace DurableFile
