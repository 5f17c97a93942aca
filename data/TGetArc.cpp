#include "data/TGetArc.h"

#include "ui/Dialogs.h"

#include "base/LogCategories.h"
#include "base/Sleeper.h"
#include "data/QRoundProgressBar.h"
#include "data/TDataViewWidget.h"
#include "modbus/ModbusClientNfc.h"
#include "ui/PlatformWindow.h"
#include "ui/Styles.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace VialtoDataStruct;

namespace {
constexpr int StepIntervalMs = 1;
// The logger needs a moment after a failed step before it is asked again.
constexpr int RetryPauseMs = 500;
} // namespace

QRoundProgressBar *MakeProgressRing(QWidget *parent)
{
    auto *ring = new QRoundProgressBar(parent);
    QPalette p = ring->palette();
    p.setColor(QPalette::Window, QColor(235, 236, 236));
    p.setColor(QPalette::AlternateBase, QColor(235, 236, 236));
    p.setColor(QPalette::Text, QColor(154, 154, 154));
    p.setColor(QPalette::Base, QColor(91, 91, 91));
    p.setColor(QPalette::Shadow, QColor(91, 91, 91));
    ring->setPalette(p);
    ring->setShape(QRoundProgressBar::ShapeRing);
    ring->setZeroAngle(180);
    ring->setLabelDecimals(0);
    ring->setFixedSize(150, 150);
    ring->setGradientStops({{0.0, QColor(83, 147, 195)}, {0.9, QColor(144, 215, 253)}});
    ring->setRange(0, 100);
    ring->setValue(0);
    return ring;
}

TGetArc::TGetArc(ModbusClientNfc *client, ModbusClient::TDevice *device, StateStruct *state, bool *busy,
                 TaskbarProgress *taskbarProgress, TDataViewWidget *view, quint8 functionCode,
                 QWidget *parent)
    : QWidget(parent), client(client), device(device), downloadButton(new QPushButton(this)),
      timer(new QTimer(this)), ring(MakeProgressRing(this)), taskbarProgress(taskbarProgress),
      request(device, nullptr, 0, functionCode, 0, 0, 1, nullptr, nullptr, ArcQuarterSize, this,
              SLOT(GetArcHandler(uint32_t &, QByteArray &))),
      model(&state->model), hintLabel(new QLabel(this)), busy(busy), state(state), view(view),
      functionCode(functionCode)
{
    downloadButton->setObjectName("downloadButton");
    downloadButton->setStyleSheet(ButtonStyle12);
    ring->setObjectName("downloadRing");
    hintLabel->setObjectName("hintLabel");
    hintLabel->setStyleSheet(TitleTextStyle);

    auto *row = new QHBoxLayout;
    row->addWidget(view, 0);
    row->addSpacerItem(new QSpacerItem(0, 0));
    row->addWidget(ring, 1, Qt::AlignCenter);
    row->addWidget(hintLabel, 1, Qt::AlignCenter);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(row);
    layout->addWidget(downloadButton, 0, Qt::AlignBottom | Qt::AlignHCenter);

    connect(downloadButton, &QPushButton::clicked, this, &TGetArc::OnGetArcButtonClicked);
    connect(timer, &QTimer::timeout, this, &TGetArc::GetArcTimerEvent);
    view->Clear();
    ring->hide();
    hintLabel->hide();
    downloadButton->hide();
}

TGetArc::~TGetArc() = default;

quint32 TGetArc::TotalQuarters() const
{
    if (functionCode == ArchiveFunction)
        return ArcQuartersPerBlock * state->archiveBlocks;
    return ArcQuartersPerBlock * state->sessions + ArcQuartersPerBlock;
}

quint32 TGetArc::EndQuarter() const
{
    return functionCode == ArchiveFunction ? RegisterMap::ArchiveQuarterEnd
                                           : RegisterMap::StatisticsQuarterEnd;
}

bool TGetArc::IsRunning() const
{
    return timer->isActive();
}

bool TGetArc::RefreshView(bool nfc_storage)
{
    downloadButton->setVisible(nfc_storage);
    if (IsRunning()) {
        hintLabel->hide();
        ring->show();
        taskbarProgress->show();
        view->hide();
        downloadButton->setText(tr("ПРЕРВАТЬ ЗАГРУЗКУ"));
        return false;
    }
    bool shown = false;
    if (count > 0) {
        shown = view->ShowArchive(*this, *model, state->sessions);
        view->show();
        hintLabel->hide();
        taskbarProgress->hide();
    } else {
        view->hide();
        hintLabel->setText(tr("Загрузите данные"));
        hintLabel->show();
    }
    ring->hide();
    const bool interrupted = quarter > 0 && quarter < TotalQuarters();
    downloadButton->setText(interrupted ? tr("ПРОДОЛЖИТЬ ЗАГРУЗКУ") : tr("ЗАГРУЗКА ДАННЫХ"));
    return shown;
}

void TGetArc::Reset()
{
    quarter = 0;
    count = 0;
    partSession = 0;
    view->Clear();
    downloadButton->hide();
}

void TGetArc::warnBusy()
{
    Dialogs::Warning(this, tr("Остановите загрузку архива/статистики и повторите операцию"));
}

void TGetArc::OnGetArcButtonClicked()
{
    if (IsRunning()) {
        stop();
        return;
    }
    if (*busy) {
        warnBusy();
        return;
    }
    if (quarter == 0) {
        count = 0;
        view->Clear();
        downloadButton->hide();
    }
    start();
}

bool TGetArc::DownloadSessionPart(quint32 firstQuarter, quint32 lastQuarter, quint32 session)
{
    if (*busy || IsRunning()) {
        warnBusy();
        return false;
    }
    count = 0;
    view->Clear();
    downloadButton->hide();
    quarter = firstQuarter;
    partStart = firstQuarter;
    partEnd = lastQuarter;
    partSession = session;
    start();
    return true;
}

void TGetArc::start()
{
    timer->start(StepIntervalMs);
    *busy = true;
    emit GlobalRefresh(true);
}

void TGetArc::stop()
{
    timer->stop();
    client->Port().close();
    *busy = false;
    emit GlobalRefresh(true);
}

void TGetArc::finish()
{
    partSession = 0;
    // Cleared before the refresh, so that the button offers a fresh download.
    quarter = 0;
    stop();
    Dialogs::Information(this, tr("Данные получены"));
}

void TGetArc::GetArcTimerEvent()
{
    request.StartRegister = quint16(quarter);
    device->ResponseDelay = RegisterMap::DefaultResponseDelayMs;
    const uint32_t code = client->Transaction(&request);
    const quint32 block = quarter / ArcQuartersPerBlock;
    const quint32 part = quarter % ArcQuartersPerBlock;
    if (code == ModbusClient::Success) {
        qCDebug(lcDownload).noquote() << QStringLiteral("%1/%2").arg(block).arg(part);
    } else {
        qCDebug(lcDownload).noquote()
            << QStringLiteral("%1/%2: ").arg(block).arg(part) + ModbusClient::ErrorText(code);
        if (code == ModbusClient::SlaveDeviceBusy) {
            stop();
            Dialogs::Information(this, tr("Прибор занят. Отключите USB-интерфейс и подключите заново NFC."));
            showProgress();
            return;
        }
        if (code == ModbusClient::IllegalDataAddress) {
            // Nothing at this address: go on with the next block, whichever quarter of this one failed.
            quarter |= ArcQuartersPerBlock - 1;
        } else if (code != ModbusClient::WrongBlock) {
            // Every other failure asks the same quarter again, until the user interrupts. A tag
            // that left the field keeps failing on its old connection: the next attempt connects anew.
            if (ModbusClientNfc::NtagPassthroughModePort::IsPortError(code))
                client->Port().close();
            Sleeper::Sleep(RetryPauseMs);
            showProgress();
            return;
        }
    }
    advance();
    showProgress();
}

void TGetArc::advance()
{
    if (partSession != 0 && count > 0 && lastSession != partSession) {
        // The block just completed belongs to the next session.
        --count;
        finish();
        return;
    }
    if (count >= ArcBlocksMax) {
        finish();
        return;
    }
    const quint32 end = EndQuarter();
    const quint32 lastBlockStart = end - ArcQuartersPerBlock;
    ++quarter;
    if (quarter >= end) {
        finish();
    } else if (quarter >= TotalQuarters() && quarter < lastBlockStart) {
        // The written range is done; a recording logger keeps its newest block at the end of the range.
        if ((state->status & StatusModeMask) == StatusModeRecording)
            quarter = lastBlockStart;
        else
            finish();
    }
}

void TGetArc::showProgress()
{
    double value = ring->maximum();
    if (partSession != 0) {
        // Blocks counted inclusively: a one-block session spans four quarters.
        const quint32 span = partEnd - partStart + ArcQuartersPerBlock;
        value = (double(quarter) - partStart) * 100.0 / span;
    } else if (TotalQuarters() > 0) {
        value = double(quarter) * 100.0 / TotalQuarters();
    }
    ring->setValue(value);
    taskbarProgress->setValue(int(ring->value()));
}

void TGetArc::GetArcHandler(uint32_t &error_code, QByteArray &data)
{
    error_code = ModbusClient::Success;
    if (!StoreQuarter(*this, quarter, data))
        return;
    qCDebug(lcDownload).noquote() << quarter % ArcQuartersPerBlock << data.left(ArcQuarterSize).toHex(' ');
    if (quarter % ArcQuartersPerBlock != ArcQuartersPerBlock - 1)
        return;
    // A block that fails its CRC is dropped: the next block takes its slot.
    if (CheckBlock(*this, *model, count, lastSession))
        ++count;
}

void TGetArc::WriteTextReport(QTextStream &stream)
{
    view->WriteTextReport(stream);
}

void TGetArc::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange && !isEnabled() && IsRunning())
        OnGetArcButtonClicked();
}
