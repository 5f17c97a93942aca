/*
 * Builds an image file in a temporary folder, formats it with mkfs.vfat and mounts it with
 * fusefat, each tool being run through Run. Both constructors share Create, and a failed step
 * leaves the volume unmounted with its reason in the problem text. The remount methods unmount
 * first, so that the image is no longer in use while it is cut or mounted in another mode.
 */
#include "FatVolume.h"

#include <QDir>
#include <QFile>
#include <QProcess>

FatVolume::FatVolume(int kilobytes)
{
    Create(qint64(kilobytes) * 1024, {});
}

FatVolume::FatVolume(SettingsVolume)
{
    // 163 sectors: boot sector, two one-sector FATs, one root directory sector, 159 data sectors.
    Create(83456, {"-F", "12", "-s", "1", "-R", "1", "-f", "2", "-r", "16", "-g", "1/1"});
}

void FatVolume::Create(qint64 bytes, const QStringList &mkfsOptions)
{
    const QString image = ImagePath();
    QDir(dir.path()).mkdir("mnt");
    QFile file(image);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(bytes)) {
        problem = "cannot create the image file";
        return;
    }
    file.close();
    mounted = Run("mkfs.vfat", mkfsOptions + QStringList{"-n", "TEVROK", image}) && Mount("rw+");
}

bool FatVolume::Mount(const QString &mode)
{
    mounted = Run("fusefat", {"-o", mode, ImagePath(), MountPoint()});
    return mounted;
}

bool FatVolume::Unmount()
{
    // An unmounted volume counts as success without running the tool. After a failed fusermount
    // the flag stays true, so that the destructor tries once more.
    if (mounted && !Run("fusermount", {"-u", MountPoint()}))
        return false;
    mounted = false;
    return true;
}

bool FatVolume::RemountReadOnly()
{
    return Unmount() && Mount("ro");
}

bool FatVolume::RemountFailingAfter(const QByteArray &bytes, qint64 keep)
{
    if (!Unmount())
        return false;
    QFile image(ImagePath());
    if (!image.open(QIODevice::ReadWrite)) {
        problem = "cannot open the image file";
        return false;
    }
    // With the bytes at offset 20000 and keep 100, the image is cut to 20100 bytes. The cut is
    // permanent, and a search that finds nothing returns with the volume still unmounted.
    const qint64 at = image.readAll().indexOf(bytes);
    if (at < 0 || !image.resize(at + keep)) {
        problem = "the bytes are not on the image";
        return false;
    }
    image.close();
    return Mount("ro");
}

QString FatVolume::ImagePath() const
{
    return dir.filePath("volume.img");
}

std::optional<QByteArray> FatVolume::ReadFromImage(const QString &name)
{
    QByteArray bytes;
    // The final dash sends the file to standard output. An empty file gives empty bytes, a failed
    // mcopy gives none.
    if (!Run("mcopy", {"-n", "-i", ImagePath(), "::" + name, "-"}, &bytes))
        return std::nullopt;
    return bytes;
}

FatVolume::~FatVolume()
{
    // Runs before the temporary folder is destroyed with the members, since a folder with a live
    // mount in it cannot be removed.
    Unmount();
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

bool FatVolume::Run(const QString &program, const QStringList &arguments, QByteArray *output)
{
    QProcess process;
    // fusefat stays behind as the file system daemon and keeps writing to its
    // output after this process object is gone.
    if (!output)
        process.setStandardOutputFile(QProcess::nullDevice());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("MTOOLS_SKIP_CHECK", "1"); // the small volume's geometry is unusual
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    // A tool that is not installed, runs past ten seconds, crashes or exits with a non-zero code
    // fails here.
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        problem = program + ": " +
                  (process.error() == QProcess::FailedToStart
                       ? QString("not installed")
                       : QString::fromLocal8Bit(process.readAllStandardError()).trimmed());
        return false;
    }
    if (output)
        *output = process.readAllStandardOutput();
    return true;
}
