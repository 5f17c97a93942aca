#include "data/TGetDataWidgets.h"

#include "app/Styles.h"

#include <QTabWidget>
#include <QVBoxLayout>

namespace {
enum Tab
{
    StatisticsTab = 0,
    ArchiveTab = 1
};
}

TGetDataWidgets::TGetDataWidgets(ModbusClientNfc *, ModbusClient::TDevice *,
                                 VialtoDataStruct::StateStruct *state, bool *, VialtoState *,
                                 const VialtoDataStruct::SettingsStruct::TSettings *, TaskbarProgress *,
                                 const QStringList *, QWidget *parent)
    : QWidget(parent), state(state), statisticsImage(std::make_unique<VialtoDataStruct::ArcStruct>()),
      archiveImage(std::make_unique<VialtoDataStruct::ArcStruct>())
{
    tabs = new QTabWidget(this);
    tabs->setObjectName("dataTabs");
    tabs->setStyleSheet(TabBarStyle.arg(14).arg(160).arg(20).arg(10));
    tabs->addTab(new QWidget(tabs), QString());
    tabs->addTab(new QWidget(tabs), QString());
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
}

TGetDataWidgets::~TGetDataWidgets() = default;

void TGetDataWidgets::Retranslate()
{
    tabs->setTabText(StatisticsTab, tr("СТАТИСТИКА"));
    tabs->setTabText(ArchiveTab, tr("АРХИВ"));
}

void TGetDataWidgets::ResetDownloads()
{
    statisticsImage->count = 0;
    archiveImage->count = 0;
}

void TGetDataWidgets::OnShow(bool)
{
    // The views that show the images arrive with the archive download.
}

void TGetDataWidgets::RefreshFromStruct()
{
    CheckLoadedArchive(*archiveImage, state->model, *state);
}
