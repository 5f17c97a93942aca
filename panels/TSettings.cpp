#include "panels/TSettings.h"

#include "app/Styles.h"
#include "modbus/ModbusClientNfc.h"
#include "model/ModelCodes.h"

#include <QCoreApplication>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace VialtoDataStruct;

namespace {
constexpr quint8 readHoldingRegisters = 3;
constexpr quint16 settingsFirstRegister = 100;
constexpr quint16 factoryFirstRegister = 1004;
constexpr quint16 registersPerExchange = 16;
constexpr int attempts = 3;
constexpr int patientOffset = 336;

// Sets the busy flag for the duration of one operation, so that the
// workspace's poll leaves the NFC link alone meanwhile.
class BusyGuard
{
public:
    explicit BusyGuard(bool *flag) : flag(flag) { *flag = true; }
    ~BusyGuard() { *flag = false; }
    BusyGuard(const BusyGuard &) = delete;
    BusyGuard &operator=(const BusyGuard &) = delete;

private:
    bool *flag;
};
} // namespace

TSettings::TSettings(ModbusClientNfc *client, ModbusClient::TDevice *device, const StateStruct *state,
                     bool *downloadBusy, const LoggerStorageInfo *storage, const QStringList *storeModes,
                     QWidget *parent)
    : QWidget(parent), Record{}, client(client), state(state), downloadBusy(downloadBusy), storage(storage),
      storeModes(storeModes)
{
    auto *bytes = reinterpret_cast<quint8 *>(static_cast<Record *>(this));
    auto settingsRequest = [&](int size) {
        return std::make_unique<ModbusClient::TRequest>(
            device, bytes, size, readHoldingRegisters, settingsFirstRegister, registersPerExchange, attempts);
    };
    baseRequest = settingsRequest(SettingsImageSize(ModelNfc));
    alarmRequest = settingsRequest(SettingsImageSize(ModelNfcAlarm));
    profileRequest = settingsRequest(SettingsImageSize(ModelNfcProfile));
    patientRequest = std::make_unique<ModbusClient::TRequest>(
        device, bytes + patientOffset, int(sizeof(PatientStruct)), readHoldingRegisters,
        settingsFirstRegister, registersPerExchange, attempts);
    factoryRequest = std::make_unique<ModbusClient::TRequest>(
        device, &factoryImage, int(sizeof(TManufactureSettings)), readHoldingRegisters, factoryFirstRegister,
        quint16(sizeof(TManufactureSettings) / 2), attempts);

    pages = new QTabWidget(this);
    pages->setObjectName("pages");
    statusText = new QLabel(this);
    statusText->setObjectName("statusText");
    statusText->setAlignment(Qt::AlignCenter);
    statusText->setStyleSheet(TitleTextStyle);
    statusText->hide();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pages);
    layout->addWidget(statusText);
}

TSettings::~TSettings() = default;

ModbusClient::TRequest *TSettings::requestForModel(quint32 model)
{
    if (IsModelIn(model, BaseModelsMask))
        return baseRequest.get();
    if (IsModelIn(model, AlarmModelsMask))
        return alarmRequest.get();
    if (IsModelIn(model, ProfileModelsMask))
        return profileRequest.get();
    if (model == ModelThermometer)
        return patientRequest.get();
    return nullptr;
}

bool TSettings::ReadFromNfc()
{
    // A running download owns the NFC link.
    if (*downloadBusy)
        return false;
    BusyGuard busy(downloadBusy);

    auto &port = client->Port();
    if (!port.open(QIODevice::ReadWrite))
        return false;
    ModbusClient::TRequest *request =
        (state->extStatus & ExtStatusService) ? factoryRequest.get() : requestForModel(state->model);
    if (!request) {
        port.close();
        return false;
    }
    request->Function = readHoldingRegisters;
    pages->hide();
    showingReadError = false;
    statusText->setText(tr("ЧТЕНИЕ ДАННЫХ ..."));
    statusText->show();
    QCoreApplication::processEvents();

    lastError = client->Transaction(request);
    port.close();
    return lastError == 0;
}

void TSettings::ShowSettings()
{
    showingReadError = false;
    statusText->hide();
    pages->show();
}

void TSettings::ShowReadError()
{
    pages->hide();
    showingReadError = true;
    statusText->setText(tr("Ошибка чтения настроек:\n") + ModbusClient::ErrorText(lastError));
    statusText->show();
}

void TSettings::Retranslate()
{
    if (showingReadError)
        ShowReadError();
}
