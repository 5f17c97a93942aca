#include "app/VialtoWidgets.h"

#include "data/TGetDataWidgets.h"
#include "modbus/ModbusClientNfc.h"
#include "model/LoggerFile.h"
#include "model/ModelCodes.h"
#include "panels/TSettings.h"
#include "panels/VialtoState.h"
#include "session/LoggerSession.h"
#include "ui/Styles.h"
#include "ui/TabPages.h"

#include <QEvent>
#include <QLabel>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace VialtoDataStruct;
using Port = ModbusClientNfc::NtagPassthroughModePort;

namespace {
// The state read found no reader: the main window takes the connection as lost.
constexpr uint32_t readerNotFound = Port::ReaderNotFound;
const QString connectHintStyle = QStringLiteral("color: rgb(66,130,175); font: 14pt;");
} // namespace

VialtoWidgets::VialtoWidgets(LoggerSession *session, TaskbarProgress *progress, QWidget *parent)
    : QWidget(parent), session(session), storeModes{QString(), QString(), QString()},
      taskbarProgress(progress)
{
    statePanel = new VialtoState(session, this);
    statePanel->setObjectName("statePanel");
    settings = new TSettings(session, &storeModes, this);
    settings->setObjectName("settings");
    data = new TGetDataWidgets(session, taskbarProgress, &storeModes, this);
    data->setObjectName("data");
    buildLayout();
    AdoptPages(tabs, {data, settings, loadingLabel});
    connect(session, &LoggerSession::StateRead, this, &VialtoWidgets::OnStateRead);
    connect(session, &LoggerSession::LoadChanged, this, &VialtoWidgets::ShowLoadedTabs);
    // While a worker reads a volume's file the workspace says so instead of showing an earlier logger.
    connect(session, &LoggerSession::ReadingVolumeChanged, this, [this](bool reading) {
        if (reading)
            ShowLoading();
    });
    // The archive's resource follows the settings' period: the panel redraws when they arrive.
    connect(session, &LoggerSession::SettingsRead, this, [this](uint32_t error) {
        if (error == 0 && this->session->LastStateError() == 0)
            statePanel->Refresh();
    });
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

    // The pages scroll inside themselves and keep their buttons in view; this
    // area scrolls only a window smaller than the pages' least size.
    layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(statePanel, 0);
    layout->addWidget(connectHint, 1, Qt::AlignCenter);
    layout->addWidget(scroll, 1);
}

void VialtoWidgets::ClearWorkspace(bool sameLogger)
{
    tabs->clear();
    // A forced rebuild for the same logger (a language switch) keeps what was downloaded.
    if (!sameLogger)
        data->ResetDownloads();
}

void VialtoWidgets::Retranslate()
{
    connectHint->setText(tr("ПОДКЛЮЧИТЕ ТЕРМОРЕГИСТРАТОР"));
    loadingLabel->setText(tr("ЗАГРУЗКА..."));
    storeModes = TStoreModes::Texts();
    settings->Retranslate();
    data->Retranslate();
}

void VialtoWidgets::PollNfc(bool force)
{
    session->PollState(force);
}

void VialtoWidgets::HoldBack(bool held)
{
    heldBack = held;
    settings->HoldBack(held);
}

void VialtoWidgets::OnStateRead(uint32_t error, bool newLogger, bool force)
{
    if (heldBack)
        return;
    if (error != 0 && !force) {
        if (error == readerNotFound)
            emit ReaderLost();
        return;
    }
    if (newLogger || force) {
        ClearWorkspace(!newLogger);
        session->ShowNfcLogger(!newLogger);
        Retranslate();
        rebuildNfcTabs();
        statePanel->Refresh();
    } else if (session->StateChanged()) {
        // Most polls bring the same state: the labels stay as they are.
        statePanel->Refresh();
    }
    if (error == readerNotFound)
        emit ReaderLost();
}

void VialtoWidgets::rebuildNfcTabs()
{
    const quint32 model = session->State().model;
    if (model == ModelThermometer) {
        tabs->addTab(settings, tr("ТЕРМОМЕТР"));
    } else if (model == ModelNfc || model == ModelNfcAlarm || model == ModelNfcProfile) {
        if (session->State().status & StatusConfigured) {
            tabs->addTab(data, tr("ДАННЫЕ"));
            data->OnShow(true);
        }
        tabs->addTab(settings, tr("НАСТРОЙКИ"));
    } else {
        return;
    }
    settings->ReadFromNfc();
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
    // A language switch redraws what is shown; reading is the session's, once for each volume.
    if (force && session->ShowsLoad())
        ShowLoadedTabs();
    else
        session->ShowVolume();
    statePanel->Refresh();
}

void VialtoWidgets::ShowLoadedTabs()
{
    ClearWorkspace(false);
    if (!session->ShowsLoad())
        return;
    Retranslate();
    rebuildStorageTabs();
    statePanel->Refresh();
}

void VialtoWidgets::rebuildStorageTabs()
{
    if (!IsModelIn(LoggerFile::FileModelOf(session->State().model), UsbModelsMask))
        return;
    if (!session->Storage().SettingsOnly) {
        tabs->addTab(data, tr("ДАННЫЕ"));
        data->OnShow(false);
    }
    tabs->addTab(settings, tr("НАСТРОЙКИ"));
    settings->ShowSettings();
    ScrollToFit();
}

void VialtoWidgets::ShowLoading()
{
    tabs->clear();
    tabs->addTab(loadingLabel, tr("ТЕРМОРЕГИСТРАТОР"));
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
        ShowLoading();
}
