#include "panels/VialtoState.h"

#include "base/LogCategories.h"
#include "base/Sleeper.h"
#include "modbus/ModbusClientNfc.h"
#include "model/DeviceIdentity.h"
#include "model/DeviceTime.h"
#include "model/RegisterMap.h"
#include "nfc/NTAG_I2C_API.h"
#include "ui/Styles.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace VialtoDataStruct;

namespace {
constexpr int openFailurePauseMs = 100;
constexpr int readFailurePauseMs = 500;
constexpr int uidBytes = 7;

const QString normalBlue = QStringLiteral("rgb(66,130,175)");
const QString titleStyle =
    QStringLiteral("border-image: url(:/images/border_title.png) 10;\t\tborder-width: 10px;\t\tcolor: "
                   "rgb(66,130,175);\t\tfont: 14pt;");

QString colouredStyle(const QString &colour)
{
    return QStringLiteral(
               "border-image: url(:/images/border_but3_enabled.png) 10; border-width: 10px; color: %1;")
        .arg(colour);
}

QLabel *makeLabel(QWidget *parent, const char *name, int points, bool bold = false)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    QFont font = label->font();
    font.setPointSize(points);
    font.setBold(bold);
    label->setFont(font);
    label->setStyleSheet(FieldStyleDark);
    return label;
}

const SettingsStruct::TSettings &noSettings()
{
    static const SettingsStruct::TSettings empty{};
    return empty;
}
} // namespace

VialtoState::VialtoState(ModbusClientNfc *client, ModbusClient::TDevice *device, NTAG_I2C_API *tagApi,
                         QWidget *parent)
    : QWidget(parent), StateStruct{}, device(device), client(client), tagApi(tagApi)
{
    title = new QLabel(this);
    title->setObjectName("title");
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(titleStyle);
    timeLabel = makeLabel(this, "timeLabel", 14);
    statusLabel = makeLabel(this, "statusLabel", 16);
    temperatureLabel = makeLabel(this, "temperatureLabel", 36, true);
    violationsLabel = makeLabel(this, "violationsLabel", 14);
    messagesLabel = makeLabel(this, "messagesLabel", 14);

    stateRequest = std::make_unique<ModbusClient::TRequest>(
        device, static_cast<StateStruct *>(this), int(sizeof(StateStruct)), RegisterMap::ReadInputRegisters,
        RegisterMap::State.start, RegisterMap::State.count, RegisterMap::State.attempts);
    buildLayout();
}

VialtoState::~VialtoState() = default;

void VialtoState::buildLayout()
{
    auto *left = new QVBoxLayout;
    left->addWidget(statusLabel, 0, Qt::AlignRight);
    left->addWidget(timeLabel, 0, Qt::AlignRight);
    auto *middle = new QVBoxLayout;
    middle->addWidget(violationsLabel, 0, Qt::AlignHCenter);
    middle->addWidget(temperatureLabel, 0, Qt::AlignHCenter);
    auto *right = new QVBoxLayout;
    right->addWidget(messagesLabel, 0, Qt::AlignLeft);

    auto *row = new QHBoxLayout;
    row->addLayout(left);
    row->addLayout(middle);
    row->addLayout(right);

    // Tight: on a laptop's screen every line here is a line less of the pages below.
    for (QVBoxLayout *column : {left, middle, right})
        column->setSpacing(4);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(title, 0, Qt::AlignHCenter);
    layout->addLayout(row);
}

bool VialtoState::ReadStateNfc(quint64 &uid, bool &serviceChanged)
{
    auto &port = client->Port();
    if (!port.open(QIODevice::ReadWrite)) {
        lastError = int(port.Error());
        finishRead(false, openFailurePauseMs);
        return false;
    }

    NtagDevice &tag = tagApi->Device();
    NtagTagType type = NtagTagType::Unknown;
    QByteArray firstPages;
    if (tag.GetVersion(type) != SCARD_S_SUCCESS || tag.SectorSelect(0) != SCARD_S_SUCCESS ||
        tag.FastRead(0, 1, firstPages) != SCARD_S_SUCCESS) {
        lastError = int(ModbusClientNfc::NtagPassthroughModePort::UidReadError);
        finishRead(true, openFailurePauseMs);
        return false;
    }
    uid = 0;
    for (int i = uidBytes - 1; i >= 0; --i)
        uid = (uid << 8) | quint8(firstPages.at(i));
    if (type == NtagTagType::I2c2k)
        tag.EndSectorAccess();

    device->ResponseDelay = RegisterMap::StateResponseDelayMs;
    lastError = int(client->Transaction(stateRequest.get()));

    const bool service = (extStatus & ExtStatusService) != 0;
    serviceChanged = service != serviceSeen;
    serviceSeen = service;
    finishRead(true, readFailurePauseMs);
    return lastError == 0;
}

void VialtoState::finishRead(bool portOpen, int pauseMs)
{
    if (portOpen)
        client->Port().close();
    if (lastError == 0)
        return;
    Sleeper::Sleep(pauseMs);
    qCDebug(lcState) << "state read failed:" << ModbusClient::ErrorText(uint32_t(lastError));
}

void VialtoState::Refresh()
{
    const DeviceIdentity identity = DescribeDevice(State(), tagUid);
    setEnabled(true);
    drawTime();
    drawTitle(identity);
    drawViolations(identity);
    drawTemperature();
    drawMessages();
    drawStatus();
}

void VialtoState::drawTime()
{
    QString text;
    if (status & StatusClockSet) {
        text = DeviceTimeText(time);
        timeLabel->setStyleSheet(colouredStyle(normalBlue));
    } else if (status & StatusConfigured) {
        text = tr("ВРЕМЯ НЕ УСТАНОВЛЕНО");
        timeLabel->setStyleSheet(colouredStyle("red"));
    }
    timeLabel->setText(text);
    timeLabel->setVisible(!text.isEmpty());
}

void VialtoState::drawTitle(const DeviceIdentity &identity)
{
    const QString serialPart = serial != 0 ? tr(" СЕРИЙНЫЙ НОМЕР ") + identity.serialText : QString();
    title->setText(identity.longName + "\n" + tr("ВЕРСИЯ ПО %1.%2").arg(version >> 16).arg(version & 0xFFFF) +
                   " " + serialPart);
}

void VialtoState::drawViolations(const DeviceIdentity &identity)
{
    const bool shown =
        (status & StatusConfigured) && !(extStatus & ExtStatusService) && identity.hasExtraFunction;
    if (options & OptionViolationsRecorded) {
        violationsLabel->setText(tr("Нарушения: ДА"));
        violationsLabel->setStyleSheet(colouredStyle("red"));
    } else {
        violationsLabel->setText(tr("Нарушений НЕТ"));
        violationsLabel->setStyleSheet(colouredStyle("green"));
    }
    violationsLabel->setVisible(shown);
}

void VialtoState::drawTemperature()
{
    temperatureLabel->setText((status & StatusSensorOk)
                                  ? QStringLiteral("%1°").arg(double(temperature), 0, 'f', 1)
                                  : QStringLiteral("---"));
}

void VialtoState::drawMessages()
{
    QStringList messages;
    if ((status & StatusConfigured) && !(extStatus & ExtStatusService)) {
        // The first letter of "Cессий" is a Latin C, as the logger family always wrote it.
        messages << tr("Cессий: %1").arg(sessions);
        messages << tr("Ресурс архива: %1дней")
                        .arg(ArchiveResourceDays(State(), settingsImage ? *settingsImage : noSettings()));
        if (status & StatusClockSet) {
            const std::optional<quint32> battery = BatteryResourceDays(State());
            messages << (battery ? tr("Ресурс батареи: %1 дней").arg(*battery) : tr("ЗАМЕНИТЕ БАТАРЕЮ"));
        }
    }
    if (!(status & StatusSensorOk))
        messages << tr("ОШИБКА ДАТЧИКА");
    if (!(status & StatusMemoryOk))
        messages << tr("ОШИБКА ПАМЯТИ");
    if (extStatus & ExtStatusService) {
        messages << tr("СЕРВИСНЫЙ РЕЖИМ");
        if (crc32 != 0)
            messages << QStringLiteral("CRC32:%1(%2)")
                            .arg(crc32, 0, 16)
                            .arg((extStatus & ExtStatusCrc32Ok) ? tr("ВЕРНО") : tr("ОШИБКА"));
    }
    messagesLabel->setText(messages.join("\n"));
    messagesLabel->setVisible(!messages.isEmpty());
}

void VialtoState::drawStatus()
{
    if (!(status & StatusConfigured) && !(extStatus & ExtStatusService)) {
        statusLabel->setText(tr("НЕ НАСТРОЕН"));
        return;
    }
    switch (status & StatusModeMask) {
    case StatusModeOff:
        statusLabel->setText(tr("ВЫКЛЮЧЕН"));
        break;
    case StatusModeWaiting:
        statusLabel->setText(tr("ОЖИДАНИЕ"));
        break;
    case StatusModeRecording:
        statusLabel->setText(tr("ЗАПИСЬ"));
        break;
    default:
        // Other mode values keep what the label showed last.
        break;
    }
}

void VialtoState::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::EnabledChange)
        return;
    const bool enabled = isEnabled();
    for (QLabel *label : {timeLabel, statusLabel, temperatureLabel, violationsLabel, messagesLabel})
        label->setVisible(enabled);
    if (!enabled) {
        title->setText(
            tr("ПО ДЛЯ АВТОНОМНЫХ ТЕРМОРЕГИСТРАТОРОВ Tevrok-Vialto\nКОНФИГУРИРОВАНИЕ И РАБОТА С ДАННЫМИ"));
    } else if (lastError != 0) {
        temperatureLabel->setText(QStringLiteral("---"));
        for (QLabel *label : {messagesLabel, violationsLabel, timeLabel, statusLabel})
            label->clear();
    } else {
        Refresh();
    }
}
