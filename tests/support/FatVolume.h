#pragma once

// A real FAT file system labelled TEVROK, mounted through FUSE (fusefat) in a
// temporary directory for the lifetime of the object. The logger files are
// found through the volume's mount point, so tests that read them through a
// QStorageInfo need a real mount; writing through the mount changes the image.
//
//   FatVolume volume;
//   REQUIRE_FAT_VOLUME(volume);
//   volume.Write("SETTINGS.BIN", bytes);

#include "TestSupport.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <optional>

class FatVolume
{
public:
    // The small volume of a logger that offers SETTINGS.BIN: FAT12 whose data
    // area is exactly 81408 bytes (159 clusters of 512 bytes).
    struct SettingsVolume
    {
    };

    explicit FatVolume(int kilobytes = 1024);
    explicit FatVolume(SettingsVolume);
    ~FatVolume();
    FatVolume(const FatVolume &) = delete;
    FatVolume &operator=(const FatVolume &) = delete;

    bool IsMounted() const { return mounted; }
    // Why the volume could not be mounted.
    QString Problem() const { return problem; }
    QString MountPoint() const;

    bool Write(const QString &name, const QByteArray &bytes);
    bool Remove(const QString &name);

    // The stick pulled out: the file system goes, its mount point stays as an
    // empty folder of the computer's own disk.
    bool Unmount();
    // Mounted again, read-only: writes fail as on a write-protected stick.
    bool RemountReadOnly();
    // Mounted again, read-only, with the image ending at the first occurrence
    // of `bytes` plus `keep`: reads past that fail, as when the stick goes
    // in the middle of a read.
    bool RemountFailingAfter(const QByteArray &bytes, qint64 keep);
    // A file as it is on the image, read with mtools past the mount; none,
    // with a reason in Problem(), when it cannot be read.
    std::optional<QByteArray> ReadFromImage(const QString &name);

private:
    void Create(qint64 bytes, const QStringList &mkfsOptions);
    bool Mount(const QString &mode);
    bool Run(const QString &program, const QStringList &arguments, QByteArray *output = nullptr);
    QString ImagePath() const;

    QTemporaryDir dir;
    bool mounted = false;
    QString problem;
};

// Skips the test without a mounted volume, or fails it under CI=true.
#define REQUIRE_FAT_VOLUME(volume)                                                                           \
    REQUIRE_REAL_COMPONENT((volume).IsMounted(),                                                             \
                           "a mounted FAT volume is needed (fusefat): " + (volume).Problem())
