#pragma once

// Notices a logger arriving and leaving, by either road: an NTAG I2C plus tag
// entering the field of the PC/SC reader, or the logger's USB volume being
// mounted. Polls both every 100 ms on the GUI thread and reports changes as
// signals; the main window reads TagPresent, ReaderName and Storage directly
// at its own poll. Owned by the main window.

#include "model/LoggerStorageInfo.h"
#include "nfc/MountedVolume.h"

#include <QTimer>

#include <memory>
#include <optional>

class NTAG_I2C_API;
class ReaderSelector;

class tagHandler : public QTimer
{
    Q_OBJECT
public:
    using StorageInfoStruct = LoggerStorageInfo;

    tagHandler(NTAG_I2C_API *tag, QObject *parent = nullptr);
    ~tagHandler() override;

    // Replaces the platform's volume list (tests).
    void SetVolumeSource(MountedVolumes::Source source) { volumeSource = std::move(source); }

    // A logger volume's record, or nothing when the volume is not a logger's.
    static std::optional<StorageInfoStruct> CheckVolume(const MountedVolume &volume);
    // The temperature of a root entry named by a decimal number ("23.5").
    static std::optional<float> TemperatureFromEntry(const QString &name);
    // Model code in bits 31..24 and the six-digit number below, from a root
    // entry named by the serial number ("fa123456.txt"); nothing otherwise.
    static std::optional<qint64> SerialNumberFromEntry(const QString &name);

    bool TagPresent = false;
    StorageInfoStruct Storage;
    QString ReaderName;

signals:
    void TagEvent(NTAG_I2C_API &api_out);
    void TagEvent(tagHandler::StorageInfoStruct &StorageInfo);
    void TagRemovedEvent(NTAG_I2C_API &api_out);
    void TagRemovedEvent(tagHandler::StorageInfoStruct &StorageInfo);
    void ReaderConnection(QString name);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    void pollNfc();
    // Looks for the reader when its back-off allows; true when it was found.
    bool searchReader();
    void loseReader();
    void reportTagGone();
    void pollStorage();
    bool identify();
    bool stillAttached(const QList<MountedVolume> &volumes) const;

    NTAG_I2C_API *tagApi;
    std::unique_ptr<ReaderSelector> readerDialog;
    MountedVolumes::Source volumeSource = MountedVolumes::System;
    int searchPauseTicks = 0;
    int ticksUntilSearch = 0;
};
