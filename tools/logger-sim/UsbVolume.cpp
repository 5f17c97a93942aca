/*
 * Builds a USB logger's volume in layers: the bytes of its main file, a directory with that file
 * and two name-only entries, and a FAT image of such a directory. The image path reuses the
 * directory path through a temporary directory, then has external tools format the image and copy
 * the files in. A failing step returns false with its message in error and stops the ones after
 * it, leaving on disk what was already written to the caller's path.
 */
#include "UsbVolume.h"

#include "model/LoggerFile.h"
#include "model/ModelCodes.h"
#include "tests/support/LoggerFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace LoggerSim {
namespace {

// The volume layouts the detector recognises.
constexpr qint64 Fat32ImageSize = 40 * 1024 * 1024; // about 80000 clusters of 512 bytes: FAT32
// The four sectors outside the data area are one reserved, two FATs of one sector each, and one
// for 16 root entries of 32 bytes.
constexpr qint64 SettingsVolumeImageSize = 83456;   // 163 sectors, 159 data clusters = 81408 bytes
// One sector per cluster keeps the cluster count above the 65525 that FAT32 needs; with 8 sectors
// per cluster the same image would have only about 10000.
const QStringList Fat32Format{"-F", "32", "-s", "1", "-n", "TEVROK"};
const QStringList SettingsFormat{"-F", "12", "-s", "1",  "-R",  "1",  "-f",
                                 "2",  "-r", "16", "-g", "1/1", "-n", "TEVROK"};
constexpr int ToolTimeoutMs = 30000;

QString FileName(const Scenario &scenario)
{
    return QString::fromLatin1(scenario.usbVolume == UsbVolumeKind::Archive ? LoggerFile::ArchiveFileName
                                                                            : LoggerFile::SettingsFileName);
}

// Also used with empty bytes, where write() returning 0 counts as success. The flush brings a late
// write error to light while it can still be reported.
bool WriteFile(const QString &path, const QByteArray &bytes, DeviceTime time, QString &error)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() ||
        !file.flush()) {
        error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    // The logger's clock is a wall clock; a file time shows it in local time. Set after the
    // last write, which would move it.
    const QDateTime clock = DeviceTimeToDateTime(time);
    file.setFileTime(QDateTime(clock.date(), clock.time(), Qt::LocalTime), QFileDevice::FileModificationTime);
    return true;
}

// Runs a program to its end and succeeds only on a normal exit with code 0. Its output and error
// streams are merged so that the tool's own complaint ends up in the message.
bool RunTool(const QString &program, const QStringList &arguments, QString &error)
{
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Read by mtools, which then skips most of its checks on the disk's layout.
    environment.insert(QStringLiteral("MTOOLS_SKIP_CHECK"), QStringLiteral("1"));
    tool.setProcessEnvironment(environment);
    tool.start(program, arguments);
    // The wait also fails when the program cannot be started. After a timeout the process is still
    // running, and the QProcess destructor kills it on return.
    if (!tool.waitForFinished(ToolTimeoutMs) || tool.exitStatus() != QProcess::NormalExit ||
        tool.exitCode() != 0) {
        error = QStringLiteral("%1 failed: %2 %3")
                    .arg(program, tool.errorString(), QString::fromLocal8Bit(tool.readAll()).trimmed());
        return false;
    }
    return true;
}

} // namespace

// Both file kinds take their header from here, so the two describe the same logger.
LoggerFixtures::FileHeader FileHeader(const Scenario &scenario)
{
    return LoggerFileHeaderOf(scenario.state.model, scenario.state, scenario.factory, scenario.settings);
}

QByteArray SettingsFile(const Scenario &scenario)
{
    return LoggerFixtures::SettingsBin(FileHeader(scenario));
}

bool ArchiveFile(const Scenario &scenario, QByteArray &file, QString &error)
{
    const QVector<ArcBlock> blocks = LoggerMemory(scenario).FileBlocks();
    // Too many blocks are refused rather than cut off, and file is left as it was.
    if (blocks.size() > ArcBlocksMax) {
        error = QStringLiteral("the sessions need %1 blocks; ARCHIVE.BIN holds %2")
                    .arg(blocks.size())
                    .arg(ArcBlocksMax);
        return false;
    }
    file = LoggerFixtures::ArchiveBin(FileHeader(scenario), blocks);
    return true;
}

bool WriteUsbDirectory(const Scenario &scenario, const QString &directory, QString &error)
{
    const VialtoDataStruct::StateStruct &state = scenario.state;
    if (!IsModelIn(state.model, UsbModelsMask)) {
        error = QStringLiteral("model %1 is not a USB logger (1, 2 or 3)").arg(state.model);
        return false;
    }
    // The settings contents are the starting value; for an archive volume ArchiveFile replaces
    // them.
    QByteArray contents = SettingsFile(scenario);
    if (scenario.usbVolume == UsbVolumeKind::Archive && !ArchiveFile(scenario, contents, error))
        return false;
    const QDir root(directory);
    // Creates the directory itself with any missing parents, and succeeds when it already exists.
    if (!root.mkpath(QStringLiteral("."))) {
        error = QStringLiteral("%1: cannot create the directory").arg(directory);
        return false;
    }
    // The serial is padded to six digits: 42 becomes "000042" after the upper-case prefix.
    const QString serialName = QString::fromLatin1(LoggerFile::PrefixOf(state.model)).toUpper() +
                               QStringLiteral("%1").arg(state.serial, 6, 10, QLatin1Char('0'));
    // One decimal is kept even for whole degrees, so 5 gives "5.0"; QString::number writes a point
    // in every locale.
    const QString temperatureName = QString::number(double(state.temperature), 'f', 1);
    return WriteFile(root.filePath(FileName(scenario)), contents, state.time, error) &&
           WriteFile(root.filePath(serialName), {}, state.time, error) &&
           WriteFile(root.filePath(temperatureName), {}, state.time, error);
}

bool WriteUsbImage(const Scenario &scenario, const QString &imagePath, QString &error)
{
    // Starts empty, so the copy loop below finds just the files written here; it is removed when
    // the function returns.
    QTemporaryDir staging;
    if (!staging.isValid() || !WriteUsbDirectory(scenario, staging.path(), error))
        return false;
    const bool archive = scenario.usbVolume == UsbVolumeKind::Archive;
    QFile image(imagePath);
    // The file gets its full size before formatting, because mkfs.vfat takes the volume size from
    // it. It is closed again before the tools open it by path.
    if (!image.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        !image.resize(archive ? Fat32ImageSize : SettingsVolumeImageSize)) {
        error = QStringLiteral("%1: %2").arg(imagePath, image.errorString());
        return false;
    }
    image.close();
    if (!RunTool(QStringLiteral("mkfs.vfat"),
                 QStringList(archive ? Fat32Format : SettingsFormat) << imagePath, error))
        return false;
    const QFileInfoList entries = QDir(staging.path()).entryInfoList(QDir::Files, QDir::Name);
    // The -m option keeps the modification time; without it the entries would show the time of
    // copying instead of the logger's clock. "::" is the root of the image.
    for (const QFileInfo &entry : entries)
        if (!RunTool(QStringLiteral("mcopy"),
                     {"-m", "-i", imagePath, entry.filePath(), QStringLiteral("::") + entry.fileName()},
                     error))
            return false;
    return true;
}

} // namespace LoggerSim
