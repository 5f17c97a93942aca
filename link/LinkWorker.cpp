/*
 * Runs the exchanges with a logger on one thread and reports their results by signals. State,
 * settings and write requests each finish within one call and close the port after their
 * transfers. A download instead runs as a chain of queued DownloadStep calls, with ArchiveDownload
 * choosing each quarter, so other requests can run between two steps. They share the tag, the
 * client and the device record, which is why a step sets its response delay anew each time.
 */
#include "link/LinkWorker.h"

#include "base/LogCategories.h"
#include "base/Sleeper.h"
#include "model/DeviceTime.h"
#include "model/RegisterMap.h"
#include "model/SystemClock.h"
#include "nfc/tagHandler.h"

using namespace VialtoDataStruct;
using Port = ModbusClientNfc::NtagPassthroughModePort;

namespace {
// Pauses the logger needs: after a failed port open or UID read, after a failed
// state read, before the settings after a clock write, and after a failed download step.
constexpr int OpenFailurePauseMs = 100;
constexpr int StateFailurePauseMs = 500;
constexpr int ConfigureDelayMs = 500;
constexpr int DownloadRetryPauseMs = 500;
constexpr int UidBytes = 7;

// Closes the tag's port on every way out of a request.
class PortCloser
{
public:
    explicit PortCloser(Port &port) : port(port) {}
    ~PortCloser() { port.close(); }
    // Not copyable, since a copy's destructor would close the port while the original still guards
    // it.
    PortCloser(const PortCloser &) = delete;
    PortCloser &operator=(const PortCloser &) = delete;

private:
    Port &port;
};

// The record or, for the thermometer, the patient record inside it.
void *SettingsData(quint32 model, SettingsRecord &record)
{
    return model == ModelThermometer ? static_cast<void *>(&record.patient) : static_cast<void *>(&record);
}

void RegisterTypes()
{
    // Queued connections copy their arguments through Qt's meta-type system, so these types are
    // registered before a signal can carry them to another thread.
    qRegisterMetaType<StateReading>();
    qRegisterMetaType<SettingsReading>();
    qRegisterMetaType<SettingsWriting>();
    qRegisterMetaType<WriteOutcome>();
    qRegisterMetaType<DownloadJob>();
    qRegisterMetaType<DownloadEnd>();
    qRegisterMetaType<LoggerStorageInfo>();
}
} // namespace

// The client gets a pointer to tag, so tag must stay declared before it: it is then built before
// the client and destroyed after it.
LinkWorker::LinkWorker(QObject *parent) : QObject(parent), client(&tag)
{
    RegisterTypes();
    device.Address = RegisterMap::SlaveAddress;
    device.ResponseDelay = RegisterMap::DefaultResponseDelayMs;
}

// Defined here because the header only forward-declares tagHandler, and deleting the detector
// needs the full type.
LinkWorker::~LinkWorker() = default;

void LinkWorker::StartDetection(const QString &readerName)
{
    detector = std::make_unique<tagHandler>(&tag);
    detector->PreferReader(readerName);
    // Connected before the first Poll, or what that check finds would reach nobody.
    ConnectDetector();
    detector->Start();
    // What is attached already is found now, not announced as an arrival later.
    firstCheck = true;
    detector->Poll();
    firstCheck = false;
}

void LinkWorker::ForgetTag()
{
    if (detector)
        detector->ForgetTag();
}

void LinkWorker::NoteAccess()
{
    const bool refused = tag.Device().Reader().AccessRefused();
    // The exchange stores the new answer and returns the old one, so two refusals in a row emit
    // one signal.
    if (accessRefused.exchange(refused) != refused)
        emit AccessChanged(refused);
}

void LinkWorker::ConnectDetector()
{
    // The detector's signals are overloaded by argument: a tag or a storage volume. firstCheck is
    // read when the signal fires, not when it is connected, so finds of the first Poll carry true
    // and later ones false.
    connect(detector.get(), qOverload<NTAG_I2C_API &>(&tagHandler::TagEvent), this,
            [this] { emit TagArrived(firstCheck); });
    connect(detector.get(), qOverload<NTAG_I2C_API &>(&tagHandler::TagRemovedEvent), this,
            &LinkWorker::TagLeft);
    connect(detector.get(), qOverload<tagHandler::StorageInfoStruct &>(&tagHandler::TagEvent), this,
            [this](const LoggerStorageInfo &storage) { emit VolumeArrived(storage, firstCheck); });
    connect(detector.get(), qOverload<tagHandler::StorageInfoStruct &>(&tagHandler::TagRemovedEvent), this,
            [this](const LoggerStorageInfo &storage) { emit VolumeLeft(storage); });
    connect(detector.get(), &tagHandler::ReaderConnection, this, &LinkWorker::ReaderConnected);
    // A search or connection the service refuses (or admits again) is no detector event.
    connect(detector.get(), &tagHandler::Checked, this, &LinkWorker::NoteAccess);
}

void LinkWorker::Stop()
{
    // Dropped first: a DownloadStep still in the queue then finds no download and returns, and no
    // DownloadEnded follows.
    download.reset();
    if (detector)
        detector->Stop();
    detector.reset();
    client.Port().close();
}

uint32_t LinkWorker::TransferOnOpenPort(quint8 function, const RegisterMap::Area &area, void *data)
{
    // The area counts 16-bit registers, the request bytes: 10 registers make 20 bytes, and data
    // must hold that many.
    ModbusClient::TRequest request(&device, data, area.count * 2, function, area.start, area.perExchange,
                                   area.attempts);
    return client.Transaction(&request);
}

// Opens the port for the request and closes it after, as a separate operation does.
uint32_t LinkWorker::Transfer(quint8 function, const RegisterMap::Area &area, void *data)
{
    Port &port = client.Port();
    if (!port.open(QIODevice::ReadWrite))
        return port.Error();
    PortCloser closer(port);
    return TransferOnOpenPort(function, area, data);
}

// Whichever read fails, the caller gets UidReadError and uid keeps its old value.
uint32_t LinkWorker::ReadUid(quint64 &uid)
{
    NtagDevice &ntag = tag.Device();
    NtagTagType type = NtagTagType::Unknown;
    QByteArray firstPages;
    if (ntag.GetVersion(type) != SCARD_S_SUCCESS || ntag.SectorSelect(0) != SCARD_S_SUCCESS ||
        ntag.FastRead(0, 1, firstPages) != SCARD_S_SUCCESS || firstPages.size() < UidBytes)
        return Port::UidReadError;
    uid = 0;
    // The first byte on the tag ends up lowest: 04 11 22 33 44 55 66 becomes 0x66554433221104.
    for (int i = UidBytes - 1; i >= 0; --i)
        uid = (uid << 8) | quint8(firstPages.at(i));
    if (type == NtagTagType::I2c2k)
        ntag.EndSectorAccess();
    return ModbusClient::Success;
}

// Returns the pause the logger needs when the read failed; the port is closed on return.
int LinkWorker::ReadStateOnce(StateReading &reading)
{
    Port &port = client.Port();
    if (!port.open(QIODevice::ReadWrite)) {
        reading.error = port.Error();
        return OpenFailurePauseMs;
    }
    PortCloser closer(port);
    reading.error = ReadUid(reading.uid);
    if (reading.error != ModbusClient::Success)
        return OpenFailurePauseMs;
    // Stays in the shared device after this read, until a download step sets its own.
    device.ResponseDelay = RegisterMap::StateResponseDelayMs;
    reading.error = TransferOnOpenPort(RegisterMap::ReadInputRegisters, RegisterMap::State, &reading.state);
    return StateFailurePauseMs;
}

void LinkWorker::ReadState()
{
    StateReading reading;
    const int pauseMs = ReadStateOnce(reading);
    if (reading.error != ModbusClient::Success) {
        Sleeper::Sleep(pauseMs);
        qCDebug(lcState) << "state read failed:" << ModbusClient::ErrorText(reading.error);
        // Nothing of a failed read is kept.
        reading.state = StateStruct{};
    }
    NoteAccess();
    emit StateRead(reading);
}

void LinkWorker::ReadSettings(quint32 model, bool serviceMode, const SettingsRecord &current)
{
    SettingsReading reading;
    // Starts from the current record because the thermometer's transfer covers just the patient
    // part, and service mode none of it.
    reading.settings = current;
    reading.factory = serviceMode;
    if (serviceMode) {
        reading.error =
            Transfer(RegisterMap::ReadHoldingRegisters, RegisterMap::Factory, &reading.factoryImage);
    } else if (const std::optional<RegisterMap::Area> area = RegisterMap::SettingsArea(model)) {
        reading.error =
            Transfer(RegisterMap::ReadHoldingRegisters, *area, SettingsData(model, reading.settings));
    } else {
        reading.error = ModbusClient::IllegalDataAddress;
    }
    emit SettingsRead(reading);
}

void LinkWorker::WriteSettings(const SettingsWriting &writing)
{
    WriteOutcome outcome;
    outcome.kind = writing.kind;
    Port &port = client.Port();
    // WriteImage can return with the port open; this closer shuts it, after SettingsWritten is
    // emitted.
    PortCloser closer(port);
    switch (writing.kind) {
    case SettingsWriting::StorageCommand: {
        quint32 command = RegisterMap::CommandStorageMode;
        outcome.error =
            TransferOnOpenPort(RegisterMap::WriteMultipleRegisters, RegisterMap::Command, &command);
        break;
    }
    case SettingsWriting::Factory: {
        TManufactureSettings image = writing.factoryImage;
        outcome.error = Transfer(RegisterMap::WriteMultipleRegisters, RegisterMap::Factory, &image);
        break;
    }
    case SettingsWriting::Settings:
        WriteImage(writing, outcome);
        break;
    }
    emit SettingsWritten(outcome);
}

// The clock goes first when the logger's is not set; a configured logger is never rewritten.
void LinkWorker::WriteImage(const SettingsWriting &writing, WriteOutcome &outcome)
{
    const std::optional<RegisterMap::Area> area = RegisterMap::SettingsArea(writing.model);
    if (!area) {
        outcome.error = ModbusClient::IllegalDataAddress;
        return;
    }
    const bool thermometer = writing.model == ModelThermometer;
    if (!thermometer) {
        if (!(writing.status & StatusClockSet)) {
            DeviceTime clock = 0;
            DateTimeToDeviceTime(SystemClock::Now(), clock);
            // A failed clock write does not stop the settings: its error goes back in clockError,
            // apart from error.
            outcome.clockTried = true;
            outcome.clockError =
                TransferOnOpenPort(RegisterMap::WriteMultipleRegisters, RegisterMap::Clock, &clock);
        }
        // Tested after the clock, so a configured logger with an unset clock still has the time
        // sent to it. error stays 0 on this way out; alreadyConfigured is what tells the receiver.
        if (writing.status & StatusConfigured) {
            outcome.alreadyConfigured = true;
            return;
        }
    }
    Port &port = client.Port();
    if (!port.open(QIODevice::ReadWrite)) {
        outcome.portFailed = true;
        outcome.error = port.Error();
        return;
    }
    if (!thermometer)
        Sleeper::Sleep(ConfigureDelayMs);
    SettingsRecord record = writing.settings;
    outcome.error =
        TransferOnOpenPort(RegisterMap::WriteMultipleRegisters, *area, SettingsData(writing.model, record));
}

void LinkWorker::Download(const DownloadJob &job)
{
    // Clears an interrupt left from before, so one raised earlier does not stop this download.
    interrupted = false;
    download = std::make_unique<ArchiveDownload>(job);
    // No buffer and no length: answers go through the extension to TakeAnswer. One attempt per
    // exchange, as DownloadStep does the repeating.
    quarterRequest = std::make_unique<ModbusClient::TRequest>(&device, nullptr, 0, job.function, 0, 0, 1,
                                                              quint8(ArcQuarterSize));
    quarterRequest->ProtocolExtentension = [this](uint32_t &error, QByteArray &answer) {
        download->TakeAnswer(error, answer);
    };
    QMetaObject::invokeMethod(this, &LinkWorker::DownloadStep, Qt::QueuedConnection);
}

// One exchange per step; between steps the thread takes its other events
// (the detector's, an interrupt, the end of the program).
void LinkWorker::DownloadStep()
{
    if (!download)
        return;
    if (interrupted) {
        EndDownload(DownloadEnd::Interrupted);
        return;
    }
    // The quarter number serves as the register address: 22 is quarter 2 of block 5. The archive's
    // highest, 65535, just fits 16 bits.
    quarterRequest->StartRegister = quint16(download->Quarter());
    device.ResponseDelay = RegisterMap::DefaultResponseDelayMs;
    // The answer is stored during the transaction under the current quarter. Handle may then move
    // the walk on, so it must come second.
    const uint32_t code = client.Transaction(quarterRequest.get());
    switch (download->Handle(code)) {
    case ArchiveDownload::Step::Busy:
        EndDownload(DownloadEnd::Busy);
        return;
    case ArchiveDownload::Step::Finished:
        EndDownload(DownloadEnd::Finished);
        return;
    case ArchiveDownload::Step::Retry:
        // A tag that left the field keeps failing on its old connection: the next attempt connects anew.
        if (Port::IsPortError(code))
            client.Port().close();
        // This blocks the thread, so an interrupt raised now is seen after the pause, at the next
        // step.
        Sleeper::Sleep(DownloadRetryPauseMs);
        break;
    case ArchiveDownload::Step::Next:
        break;
    }
    emit DownloadProgress(download->Percent(), download->Quarter());
    QMetaObject::invokeMethod(this, &LinkWorker::DownloadStep, Qt::QueuedConnection);
}

void LinkWorker::EndDownload(DownloadEnd::Reason reason)
{
    client.Port().close();
    DownloadEnd end;
    end.reason = reason;
    // Copied out before the download is destroyed: the receiver gets the image and the position
    // from which a new job can continue.
    end.job = download->Job();
    download.reset();
    quarterRequest.reset();
    // Emitted last, with the members already cleared, so a directly connected receiver can start
    // the next download from here.
    emit DownloadEnded(end);
}
