#include "app/VialtoWidgets.h"

#include "data/TGetDataWidgets.h"
#include "modbus/ModbusClientNfc.h"
#include "model/LoggerFile.h"
#include "model/ModelCodes.h"
#include "panels/TSettings.h"
#include "panels/VialtoState.h"
#include "ui/Styles.h"

#include <QEvent>
#include <QLabel>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace VialtoDataStruct;

namespace {
// The state read found no reader: the main window takes the connection as lost.
constexpr int readerNotFound = int(ModbusClientNfc::NtagPassthroughModePort::ReaderNotFound);
const QString connectHintStyle = QStringLiteral("color: rgb(66,130,175); font: 14pt;");
} // namespace

VialtoWidgets::VialtoWidgets(ModbusClientNfc *client, ModbusClient::TDevice *link, NTAG_I2C_API *tag,
                             tagHandler::StorageInfoStruct *storage, TaskbarProgress *progress,
                             QWidget *parent)
    : QWidget(parent), storeModes{QString(), QString(), QString()}, taskbarProgress(progress),
      storage(storage)
{
    statePanel = new VialtoState(client, link, tag, this);
    statePanel->setObjectName("statePanel");
    settings = new TSettings(client, link, &statePanel->State(), &downloadBusy, storage, &storeModes, this);
    settings->setObjectName("settings");
    data = new TGetDataWidgets(client, link, &statePanel->State(), &downloadBusy, statePanel,
                               settings->SettingsImage(), taskbarProgress, &storeModes, this);
    data->setObjectName("data");
    // Pages live outside the tab area until a logger gets its tabs.
    settings->hide();
    data->hide();
    downloadBusy = false;
    statePanel->settingsImage = settings->SettingsImage();
    buildLayout();
}

void VialtoWidgets::buildLayout()
{
    tabs = new QTabWidget;
    tabs->setObjectName("tabs");
    tabs->setStyleSheet(TabBarStyle.arg(14).arg(190).arg(20).arg(0));
    tabs->setIconSize(QSize(32, 32));
    scroll = new QScrollArea(this);
    scroll->setObjectName("scroll");
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(ScrollBarStyle);
    scroll->setWidget(tabs);

    connectHint = new QLabel(this);
    connectHint->setObjectName("connectHint");
    connectHint->setAlignment(Qt::AlignCenter);
    connectHint->setStyleSheet(connectHintStyle);
    loadingLabel = new QLabel(this);
    loadingLabel->setObjectName("loadingLabel");
    loadingLabel->setAlignment(Qt::AlignCenter);
    loadingLabel->setStyleSheet(TitleTextStyle);
    loadingLabel->hide();

    // The pages scroll inside themselves and keep their buttons in view; this
    // area scrolls only a window smaller than the pages' least size.
    layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(statePanel, 0);
    layout->addWidget(connectHint, 1, Qt::AlignCenter);
    layout->addWidget(scroll, 1);
}

void VialtoWidgets::ResetWorkspace(bool sameLogger)
{
    tabs->clear();
    // A forced rebuild for the same logger (a language switch) keeps what was downloaded.
    if (!sameLogger)
        data->ResetDownloads();
    statePanel->tagUid = 0;
    statePanel->storedSerial = 0;
    statePanel->storedFileTime = 0;
    statePanel->storedSettingsOnly = false;
    statePanel->sessions = 0;
    statePanel->records = 0;
}

void VialtoWidgets::Retranslate()
{
    connectHint->setText(tr("ПОДКЛЮЧИТЕ ТЕРМОРЕГИСТРАТОР"));
    loadingLabel->setText(tr("ЗАГРУЗКА..."));
    storeModes = TStoreModes::Texts();
    settings->Retranslate();
    data->Retranslate();
}

bool VialtoWidgets::PollNfc(bool force)
{
    // A download or a settings operation owns the NFC link.
    if (downloadBusy)
        return true;

    quint64 uid = 0;
    bool serviceChanged = false;
    const bool ok = statePanel->ReadStateNfc(uid, serviceChanged);
    if (!ok && !force)
        return statePanel->LastError() != readerNotFound;

    const bool sameLogger = !serviceChanged && uid == statePanel->tagUid;
    if (!sameLogger || force) {
        // The counts come with the state just read; a statistics download asks as many blocks as there are
        // sessions.
        const quint32 sessions = statePanel->sessions;
        const quint32 records = statePanel->records;
        ResetWorkspace(sameLogger);
        statePanel->sessions = sessions;
        statePanel->records = records;
        Retranslate();
        statePanel->tagUid = uid;
        rebuildNfcTabs();
    }
    statePanel->Refresh();
    return statePanel->LastError() != readerNotFound;
}

void VialtoWidgets::rebuildNfcTabs()
{
    const quint32 model = statePanel->model;
    if (model == ModelThermometer) {
        tabs->addTab(settings, tr("ТЕРМОМЕТР"));
    } else if (model == ModelNfc || model == ModelNfcAlarm || model == ModelNfcProfile) {
        if (statePanel->status & StatusConfigured) {
            tabs->addTab(data, tr("ДАННЫЕ"));
            data->OnShow(true);
        }
        tabs->addTab(settings, tr("НАСТРОЙКИ"));
    } else {
        return;
    }
    if (settings->ReadFromNfc())
        settings->ShowSettings();
    else
        settings->ShowReadError();
    ScrollToFit();
}

// The new pages may need more room than the window has. The scroll area does
// not hear of size changes deep inside its widget; setting it resizable again
// makes it measure the widget and show its scroll bars.
void VialtoWidgets::ScrollToFit()
{
    scroll->setWidgetResizable(true);
}

void VialtoWidgets::PollStorage(bool force)
{
    const bool sameVolume = storage->SerialNumber == statePanel->storedSerial &&
                            storage->SettingsOnly == statePanel->storedSettingsOnly &&
                            storage->FileTime == statePanel->storedFileTime;
    // A file that fails to read leaves the stored fields as they were, so the next poll tries again.
    if ((force || !sameVolume) &&
        ReadLoggerFileAt(LoggerFilePath(*storage), *storage, settings->FactoryImage(),
                         settings->SettingsImage(), data->ArchiveImage(), statePanel->State(),
                         &savedDownload) == LoggerFileError::None) {
        ResetWorkspace(false);
        Retranslate();
        statePanel->storedSerial = storage->SerialNumber;
        statePanel->storedSettingsOnly = storage->SettingsOnly;
        statePanel->storedFileTime = storage->FileTime;
        rebuildStorageTabs();
    }
    statePanel->Refresh();
}

void VialtoWidgets::rebuildStorageTabs()
{
    if (!IsModelIn(LoggerFile::FileModelOf(statePanel->model), UsbModelsMask))
        return;
    if (!storage->SettingsOnly) {
        tabs->addTab(data, tr("ДАННЫЕ"));
        data->RefreshFromStruct();
        FinishLoggerFileLoad(savedDownload, *data->ArchiveImage(), *data->StatisticsImage(),
                             statePanel->State());
        data->OnShow(false);
    } else {
        statePanel->sessions = 0;
        statePanel->records = 0;
    }
    tabs->addTab(settings, tr("НАСТРОЙКИ"));
    settings->ShowSettings();
    ScrollToFit();
}

void VialtoWidgets::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::EnabledChange)
        return;
    const bool enabled = isEnabled();
    connectHint->setVisible(!enabled);
    scroll->setVisible(enabled);
    if (enabled && tabs->count() == 0)
        tabs->addTab(loadingLabel, tr("ТЕРМОРЕГИСТРАТОР"));
}
