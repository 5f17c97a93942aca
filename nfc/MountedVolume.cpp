/*
 * Lists the mounted volumes through QStorageInfo and gives their file systems uniform names.
 * System() passes each volume's type and sizes to TypeName, which leaves vfat and msdos to
 * FatTypeName, since those driver names do not tell FAT32 from the smaller variants.
 */
#include "nfc/MountedVolume.h"

#include <QStorageInfo>

namespace MountedVolumes {

QString FatTypeName(qint64 bytesTotal, qint64 clusterSize)
{
    constexpr qint64 smallestFat32Clusters = 65525;
    // A cluster size of 0 or less counts as no clusters, which avoids a division by zero and
    // yields "FAT". 8 GiB in 4096-byte clusters makes 2097152, hence "FAT32".
    const qint64 clusters = clusterSize > 0 ? bytesTotal / clusterSize : 0;
    return clusters >= smallestFat32Clusters ? QStringLiteral("FAT32") : QStringLiteral("FAT");
}

QString TypeName(const QByteArray &platformType, qint64 bytesTotal, qint64 blockSize)
{
    if (platformType == "vfat" || platformType == "msdos")
        return FatTypeName(bytesTotal, blockSize);
    return QString::fromLatin1(platformType);
}

QList<MountedVolume> System()
{
    QList<MountedVolume> volumes;
    for (const QStorageInfo &info : QStorageInfo::mountedVolumes()) {
        MountedVolume volume;
        volume.rootPath = info.rootPath();
        // The root "/" stays as it is; "/media/x" becomes "/media/x/".
        if (!volume.rootPath.endsWith('/'))
            volume.rootPath += '/';
        volume.name = info.name();
        volume.fileSystemType = TypeName(info.fileSystemType(), info.bytesTotal(), info.blockSize());
        volume.bytesTotal = info.bytesTotal();
        volume.valid = info.isValid();
        volume.ready = info.isReady();
        volumes.append(volume);
    }
    return volumes;
}

} // namespace MountedVolumes
