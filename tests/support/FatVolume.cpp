#include "FatVolume.h"

#include <QDir>
#include <QFile>
#include <QProcess>

FatVolume::FatVolume(int kilobytes)
{
    const QString image = dir.filePath("volume.img");
    QDir(dir.path()).mkdir("mnt");
    QFile file(image);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(qint64(kilobytes) * 1024)) {
        problem = "cannot create the image file";
        return;
    }
    file.close();
    mounted = Run("mkfs.vfat", {"-n", "TEVROK", image}) && Run("fusefat", {"-o", "rw+", image, MountPoint()});
}

FatVolume::~FatVolume()
{
    if (mounted)
        Run("fusermount", {"-u", MountPoint()});
}

QString FatVolume::MountPoint() const
{
    return dir.filePath("mnt");
}

bool FatVolume::Write(const QString &name, const QByteArray &bytes)
{
    QFile file(QDir(MountPoint()).filePath(name));
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

bool FatVolume::Remove(const QString &name)
{
    return QFile::remove(QDir(MountPoint()).filePath(name));
}

bool FatVolume::Run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    // fusefat stays behind as the file system daemon and keeps writing to its
    // output after this process object is gone.
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        problem = program + ": " +
                  (process.error() == QProcess::FailedToStart
                       ? QString("not installed")
                       : QString::fromLocal8Bit(process.readAllStandardError()).trimmed());
        return false;
    }
    return true;
}
