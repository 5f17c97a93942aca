#pragma once

// Notices a logger arriving and leaving, by either road: an NTAG I2C plus tag
// entering the field of the PC/SC reader, or the logger's USB volume being
// mounted. Nothing runs while nothing changes: once started it checks the
// reader and the tag when the smart-card service reports a change (CardWatch,
// in a thread of its own) and the volumes when the kernel reports a change of
// the mount table (MountTableWatch), and reports what it found as signals.
// It lives in one thread with an event loop (the GUI thread, or a worker
// thread it was moved to before Start) and is used only there, as is the tag
// object it is given. Its owner reads TagPresent, ReaderName and Storage.

#include "model/LoggerStorageInfo.h"
#include "nfc/MountedVolume.h"

#include <QObject>

#include <optional>

class CardWatch;
class MountTableWatch;
class NTAG_I2C_API;
class QTimer;

class tagHandler : public QObject
{
    Q_OBJECT
public:
    using StorageInfoStruct = LoggerStorageInfo;

    // Touches neither the service nor the volumes until Start.
    explicit tagHandler(NTAG_I2C_API *tag, QObject *parent = nullptr);
    // Stops first.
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

    bool IsStarted() const { return cardWatch != nullptr; }
    // Before Start: watch this reader only, whether or not the service lists it yet.
    void PreferReader(const QString &name) { preferredReader = name; }

    bool TagPresent = false;
    StorageInfoStruct Storage;
    QString ReaderName;

public slots:
    // In the detector's own thread: picks the reader (the first one the service
    // lists, or the first to appear), starts both watches and queues a first Poll.
    void Start();
    // In the detector's own thread: stops both watches (the card watch's thread
    // is joined, within milliseconds); changes are no longer followed.
    void Stop();
    // One check of the reader, the tag and the volumes, at once: what a change
    // runs. With a USB logger attached the reader is not asked, with a tag
    // present the volumes are not scanned.
    void Poll();
    // The owner could not reach the tag it was told about: the detector
    // forgets it and checks again soon, so a tag still in the field is
    // identified anew and announced by a new TagEvent.
    void ForgetTag();

signals:
    void TagEvent(NTAG_I2C_API &api_out);
    void TagEvent(tagHandler::StorageInfoStruct &StorageInfo);
    void TagRemovedEvent(NTAG_I2C_API &api_out);
    void TagRemovedEvent(tagHandler::StorageInfoStruct &StorageInfo);
    void ReaderConnection(QString name);
    // After every check, whether or not anything changed.
    void Checked();

private:
    void checkAfterChange();
    void pollNfc();
    // True when the reader was found.
    bool searchReader();
    void loseReader();
    void reportTagGone();
    void pollStorage();
    bool identify();
    // A tag that failed identification is tried again while it stays, a few times.
    void retryIdentification();
    bool stillAttached(const QList<MountedVolume> &volumes) const;

    NTAG_I2C_API *tagApi;
    MountedVolumes::Source volumeSource = MountedVolumes::System;
    // Children while started.
    CardWatch *cardWatch = nullptr;
    MountTableWatch *mountWatch = nullptr;
    QTimer *identificationRetry = nullptr;
    int identificationPauseMs = 0;
    QString preferredReader;
};
