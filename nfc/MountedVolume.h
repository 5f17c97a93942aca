#pragma once

// What the detector needs to know about one mounted volume, and the seam
// through which it lists them. Production lists the platform's volumes; tests
// hand in their own so that no real FAT mount is needed to exercise detection.

#include <QList>
#include <QString>

#include <functional>

struct MountedVolume
{
    QString rootPath;       // ends with "/"
    QString name;           // volume label
    QString fileSystemType; // "FAT32" and "FAT" for FAT volumes, else the platform's name
    qint64 bytesTotal = 0;
    bool valid = false;
    bool ready = false;
};

namespace MountedVolumes {
using Source = std::function<QList<MountedVolume>()>;

// The platform's mounted volumes (QStorageInfo).
QList<MountedVolume> System();

// FAT variant by the FAT rule on the cluster count: 65525 clusters and more is FAT32.
QString FatTypeName(qint64 bytesTotal, qint64 clusterSize);

// Linux names every FAT flavour "vfat" (or "msdos"); the detector compares
// against "FAT32" and "FAT". On Linux a FAT volume's block size is its cluster size.
QString TypeName(const QByteArray &platformType, qint64 bytesTotal, qint64 blockSize);
} // namespace MountedVolumes
