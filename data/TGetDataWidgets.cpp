#include "data/TGetDataWidgets.h"

#include "ui/OutputRefusal.h"

#include "data/ArcChart.h"
#include "data/ArcView.h"
#include "data/TGetArc.h"
#include "data/TStatViewTree.h"
#include "model/DeviceIdentity.h"
#include "model/DurableFile.h"
#include "model/LoggerFileIo.h"
#include "model/ModelCodes.h"
#include "model/StatisticsBlock.h"
#include "model/SystemClock.h"
#include "reports/ReportSigning.h"
#include "reports/TMakePdf.h"
#include "session/LoggerSession.h"
#include "session/ReportFilter.h"
#include "ui/Dialogs.h"
#include "ui/PlatformWindow.h"
#include "ui/Styles.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace VialtoDataStruct;

namespace {
enum Tab
{
    StatisticsTab = 0,
    ArchiveTab = 1,
    ReportTab = 2
};

const QString GroupStyle = QStringLiteral("color: rgb(66,130,175); font: 12pt;");
constexpr int SessionEntryHeight = 45;
constexpr int ListIndicatorOffset = 100;
constexpr int SessionRole = Qt::UserRole + 1;
constexpr quint32 NfcArchiveModelsMask = ArchiveModelsMask & NfcDevicesMask;

QDoubleSpinBox *MakeThreshold(QWidget *parent)
{
    auto *spin = new QDoubleSpinBox(parent);
    spin->setRange(-30, 55);
    spin->setDecimals(1);
    spin->setSingleStep(0.1);
    return spin;
}
} // namespace

TGetDataWidgets::TGetDataWidgets(LoggerSession *session, TaskbarProgress *taskbarProgress,
                                 const QStringList *storeModes, QWidget *parent)
    : QWidget(parent), loggerSession(session), state(&session->State()), settingsImage(&session->Settings()),
      storeModes(storeModes), pdf(std::make_unique<TMakePdf>())
{
    tabs = new QTabWidget(this);
    tabs->setObjectName("dataTabs");
    tabs->setStyleSheet(TabBarStyle.arg(14).arg(160).arg(20).arg(10));
    statisticsTree = new TStatViewTree;
    statisticsDownload =
        new TGetArc(session, LoggerSession::Statistics, taskbarProgress, statisticsTree, tabs);
    statisticsDownload->setObjectName("statisticsDownload");
    archiveView = new ArcView;
    archiveDownload = new TGetArc(session, LoggerSession::Archive, taskbarProgress, archiveView, tabs);
    archiveDownload->setObjectName("archiveDownload");
    tabs->addTab(statisticsDownload, QString());
    tabs->addTab(archiveDownload, QString());
    buildReportTab();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tabs);

    connect(statisticsDownload, &TGetArc::GlobalRefresh, this, &TGetDataWidgets::OnShow);
    connect(archiveDownload, &TGetArc::GlobalRefresh, this, &TGetDataWidgets::OnShow);
    connect(statisticsTree, &TStatViewTree::DownloadButtonCreated, this,
            &TGetDataWidgets::OnDownloadButtonCreated);
}

TGetDataWidgets::~TGetDataWidgets() = default;

QGroupBox *TGetDataWidgets::makeGroup(QWidget *content)
{
    auto *group = new QGroupBox(reportTab);
    group->setStyleSheet(GroupStyle);
    auto *layout = new QVBoxLayout(group);
    layout->addWidget(content);
    return group;
}

void TGetDataWidgets::buildReportTab()
{
    reportTab = new QWidget(this);
    reportTab->setObjectName("reportTab");
    reportTab->hide();

    auto *radios = new QWidget;
    auto *radioLayout = new QVBoxLayout(radios);
    radioLayout->setContentsMargins(0, 0, 0, 0);
    valuesRadio = new QRadioButton(radios);
    violationsRadio = new QRadioButton(radios);
    chartRadio = new QRadioButton(radios);
    statisticsRadio = new QRadioButton(radios);
    radioGroup = new QButtonGroup(radios);
    for (QRadioButton *radio : {valuesRadio, violationsRadio, chartRadio, statisticsRadio}) {
        radioGroup->addButton(radio);
        radio->setStyleSheet(RadioStyle);
        radioLayout->addWidget(radio);
    }
    radioLayout->addStretch();
    valuesRadio->setObjectName("valuesRadio");
    violationsRadio->setObjectName("violationsRadio");
    chartRadio->setObjectName("chartRadio");
    statisticsRadio->setObjectName("statisticsRadio");
    contentGroup = makeGroup(radios);
    contentGroup->setObjectName("contentGroup");

    auto *thresholds = new QWidget;
    auto *form = new QFormLayout(thresholds);
    form->setContentsMargins(0, 0, 0, 0);
    upperLabel = new QLabel(thresholds);
    lowerLabel = new QLabel(thresholds);
    upperThreshold = MakeThreshold(thresholds);
    upperThreshold->setObjectName("upperThreshold");
    lowerThreshold = MakeThreshold(thresholds);
    lowerThreshold->setObjectName("lowerThreshold");
    form->addRow(upperLabel, upperThreshold);
    form->addRow(lowerLabel, lowerThreshold);
    thresholdsGroup = makeGroup(thresholds);
    thresholdsGroup->setObjectName("thresholdsGroup");

    sessionList = new QListWidget;
    sessionList->setObjectName("sessionList");
    sessionList->setStyleSheet(ListStyle.arg(ListIndicatorOffset) + ScrollBarStyle);
    sessionsGroup = makeGroup(sessionList);
    sessionsGroup->setObjectName("sessionsGroup");

    reportButton = new QPushButton(reportTab);
    reportButton->setObjectName("reportButton");
    reportButton->setIcon(QIcon(":/images/save_settings.png"));
    reportButton->setIconSize(QSize(35, 35));
    reportButton->setStyleSheet(ButtonStyle12);
    saveDataButton = new QPushButton(reportTab);
    saveDataButton->setObjectName("saveDataButton");
    saveDataButton->setIcon(QIcon(":/images/save_settings.png"));
    saveDataButton->setIconSize(QSize(35, 35));
    saveDataButton->setStyleSheet(ButtonStyle12);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(reportButton);
    buttons->addWidget(saveDataButton);
    buttons->addStretch();
    // The options scroll; the buttons below them stay in view on a short screen.
    auto *options = new QWidget;
    auto *optionsLayout = new QVBoxLayout(options);
    optionsLayout->setContentsMargins(0, 0, 0, 0);
    optionsLayout->addWidget(contentGroup);
    optionsLayout->addWidget(thresholdsGroup);
    optionsLayout->addWidget(sessionsGroup);
    auto *optionsScroll = new QScrollArea;
    optionsScroll->setObjectName("optionsScroll");
    optionsScroll->setWidgetResizable(true);
    optionsScroll->setFrameShape(QFrame::NoFrame);
    optionsScroll->setStyleSheet(ScrollBarStyle);
    optionsScroll->setWidget(options);
    auto *layout = new QVBoxLayout(reportTab);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(optionsScroll, 1);
    layout->addLayout(buttons);

    connectRadios();
    connect(upperThreshold, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            [this] { ApplyFilter(); });
    connect(lowerThreshold, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            [this] { ApplyFilter(); });
    connect(sessionList, &QListWidget::itemChanged, this, &TGetDataWidgets::OnSessionsFilterItemChanged);
    connect(reportButton, &QPushButton::clicked, this, &TGetDataWidgets::OnSaveReportButtonClicked);
    connect(saveDataButton, &QPushButton::clicked, this, &TGetDataWidgets::OnSaveDataButtonClicked);
}

void TGetDataWidgets::connectRadios()
{
    const auto showValues = [this](int mode) {
        UpdateReportOptions(mode);
        archiveView->Table()->ShowFullModel(state->model);
        ApplyFilter();
    };
    connect(valuesRadio, &QRadioButton::toggled, this, [=](bool checked) {
        if (checked)
            showValues(ModeValues);
    });
    connect(chartRadio, &QRadioButton::toggled, this, [=](bool checked) {
        if (checked)
            showValues(ModeChart);
    });
    connect(violationsRadio, &QRadioButton::toggled, this, [this](bool checked) {
        if (checked)
            ApplyFilter();
    });
    connect(statisticsRadio, &QRadioButton::toggled, this, [this](bool checked) {
        if (checked)
            UpdateReportOptions(ModeStatistics);
    });
}

const ArcStruct *TGetDataWidgets::ArchiveImage() const
{
    return &loggerSession->Image(LoggerSession::Archive);
}

const ArcStruct *TGetDataWidgets::StatisticsImage() const
{
    return &loggerSession->Image(LoggerSession::Statistics);
}

void TGetDataWidgets::Retranslate()
{
    tabs->setTabText(StatisticsTab, tr("СТАТИСТИКА"));
    tabs->setTabText(ArchiveTab, tr("АРХИВ"));
    if (tabs->count() > ReportTab)
        tabs->setTabText(ReportTab, tr("ОТЧЁТ"));
    reportButton->setText(tr("СФОРМИРОВАТЬ ОТЧЁТ"));
    saveDataButton->setText(tr("СОХРАНИТЬ ДАННЫЕ"));
    contentGroup->setTitle(tr("ПРИКРЕПИТЕ К ОТЧЁТУ ТОЛЬКО НУЖНЫЕ ВАМ ЗНАЧЕНИЯ"));
    sessionsGroup->setTitle(tr("ПРИКРЕПИТЬ СЕССИИ"));
    thresholdsGroup->setTitle(tr("ЗНАЧЕНИЯ ПОРОГОВ"));
    upperLabel->setText(tr("ВЕРХНИЙ ПОРОГ, °C"));
    lowerLabel->setText(tr("НИЖНИЙ ПОРОГ, °C"));
    valuesRadio->setText(tr("СТАТИСТИКА, ГРАФИК, ЗНАЧЕНИЯ"));
    violationsRadio->setText(tr("СТАТИСТИКА, ГРАФИК, ЗНАЧЕНИЯ С НАРУШЕНИЯМИ"));
    chartRadio->setText(tr("СТАТИСТИКА, ГРАФИК"));
    statisticsRadio->setText(tr("СТАТИСТИКА"));
}

void TGetDataWidgets::ResetDownloads()
{
    statisticsDownload->Reset();
    archiveDownload->Reset();
    clearReportRows();
}

void TGetDataWidgets::clearReportRows()
{
    archiveView->SetReportRows({}, QString());
}

void TGetDataWidgets::OnShow(bool nfc_storage)
{
    nfcStorage = nfc_storage;
    statisticsTree->OfferPartDownloads(nfc_storage && IsModelIn(state->model, NfcArchiveModelsMask));
    // Whatever the images now hold, the report must not keep rows of an earlier one.
    clearReportRows();
    if (statisticsDownload->RefreshView(nfc_storage)) {
        if (tabs->count() == ReportTab) {
            tabs->addTab(reportTab, QString());
            if (!nfc_storage)
                tabs->setCurrentIndex(ReportTab);
        }
        Retranslate();
    }
    archiveShown = archiveDownload->RefreshView(nfc_storage);
    archiveView->Chart()->SetThresholds(ChartThresholds(*settingsImage, state->model));
    UpdateReportOptions(ModeValues);
    if (archiveShown) {
        const int mode = CurrentMode();
        rebuildSessionList();
        UpdateReportOptions(mode);
        ApplyFilter();
    }
    archiveView->Table()->ShowFullModel(state->model);
    saveDataButton->setVisible(canSaveData());
}

bool TGetDataWidgets::canSaveData() const
{
    // A file or a volume is saved already; a download still running is not whole.
    return nfcStorage && !loggerSession->Busy() && IsModelIn(state->model, NfcArchiveModelsMask) &&
           (UsedSlots(loggerSession->Image(LoggerSession::Archive)) > 0 ||
            UsedSlots(loggerSession->Image(LoggerSession::Statistics)) > 0);
}

void TGetDataWidgets::rebuildSessionList()
{
    disconnect(sessionList, &QListWidget::itemChanged, this, &TGetDataWidgets::OnSessionsFilterItemChanged);
    sessionList->clear();
    for (quint32 session : ArchiveSessions(archiveView->Values())) {
        auto *entry = new QListWidgetItem(tr("СЕССИЯ") + QStringLiteral(" %1").arg(session), sessionList);
        entry->setData(SessionRole, session);
        entry->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        entry->setCheckState(Qt::Checked);
        entry->setSizeHint(QSize(entry->sizeHint().width(), SessionEntryHeight));
    }
    connect(sessionList, &QListWidget::itemChanged, this, &TGetDataWidgets::OnSessionsFilterItemChanged);
}

void TGetDataWidgets::check(QRadioButton *radio)
{
    if (radio) {
        radio->setChecked(true);
        return;
    }
    // An exclusive group keeps one button checked; none at all needs it open for a moment.
    radioGroup->setExclusive(false);
    for (QAbstractButton *button : radioGroup->buttons())
        button->setChecked(false);
    radioGroup->setExclusive(true);
}

int TGetDataWidgets::CurrentMode()
{
    if (valuesRadio->isChecked())
        return ModeValues;
    if (chartRadio->isChecked())
        return ModeChart;
    if (violationsRadio->isChecked())
        return ModeViolations;
    if (!statisticsRadio->isChecked()) {
        check(nullptr);
        if (statisticsRadio->isEnabled())
            statisticsRadio->setChecked(true);
    }
    return ModeStatistics;
}

void TGetDataWidgets::UpdateReportOptions(int mode)
{
    const quint32 model = state->model;
    if (!IsModelIn(model, ArchiveModelsMask))
        return;
    const qint32 *storeMode = settingsImage->StoreMode(model);
    const qint32 c =
        IsModelIn(model, BaseModelsMask) || !storeMode ? SettingsStruct::StoreModeAll : *storeMode;

    thresholdsGroup->setVisible(IsModelIn(model, BaseModelsMask) && mode == ModeViolations && archiveShown);
    if (archiveShown) {
        sessionsGroup->setVisible(mode != ModeStatistics && mode != ModeChart &&
                                  c != SettingsStruct::StoreModeNone);
        valuesRadio->setEnabled(c == SettingsStruct::StoreModeAll);
        chartRadio->setEnabled(valuesRadio->isEnabled());
        violationsRadio->setEnabled(c <= SettingsStruct::StoreModeViolations);
    } else {
        sessionsGroup->hide();
        valuesRadio->setEnabled(false);
        chartRadio->setEnabled(false);
        violationsRadio->setEnabled(false);
    }
    statisticsRadio->setEnabled(true);

    // Fall back along chart -> violations -> statistics only -> none.
    switch (mode) {
    case ModeValues:
        if (valuesRadio->isEnabled())
            check(valuesRadio);
        return;
    case ModeChart:
        if (chartRadio->isEnabled()) {
            check(chartRadio);
            return;
        }
        [[fallthrough]];
    case ModeViolations:
        if (violationsRadio->isEnabled()) {
            check(violationsRadio);
            return;
        }
        [[fallthrough]];
    case ModeStatistics:
        check(statisticsRadio->isEnabled() ? statisticsRadio : nullptr);
        return;
    default:
        check(nullptr);
    }
}

void TGetDataWidgets::OnSessionsFilterItemChanged(QListWidgetItem *)
{
    ApplyFilter();
}

ReportFilter TGetDataWidgets::reportFilter() const
{
    ReportFilter filter;
    for (int i = 0; i < sessionList->count(); ++i)
        if (sessionList->item(i)->checkState() != Qt::Checked)
            filter.hiddenSessions << sessionList->item(i)->data(SessionRole).toUInt();
    filter.violationsOnly = violationsRadio->isChecked();
    filter.lowerThreshold = lowerThreshold->value();
    filter.upperThreshold = upperThreshold->value();
    return filter;
}

QString TGetDataWidgets::filterNote() const
{
    QStringList hidden;
    for (int i = 0; i < sessionList->count(); ++i)
        if (sessionList->item(i)->checkState() != Qt::Checked)
            hidden << sessionList->item(i)->data(SessionRole).toString();
    QString note = hidden.isEmpty() ? QString() : tr("Не отображены сессии: ") + hidden.join(' ');
    if (violationsRadio->isChecked()) {
        if (!note.isEmpty())
            note += ';';
        note += TReportContent::OnlyViolationsNote();
        if (IsModelIn(state->model, BaseModelsMask))
            note += tr("(верхний порог: %1, нижний порог: %2)")
                        .arg(upperThreshold->value(), 5, 'f', 1)
                        .arg(lowerThreshold->value(), 5, 'f', 1);
    }
    return note;
}

void TGetDataWidgets::ApplyFilter()
{
    // A radio that UpdateReportOptions checks calls back in; the first pass decides.
    if (filtering)
        return;
    filtering = true;
    const ReportFilter filter = reportFilter();
    archiveView->SetReportRows(KeptValues(archiveView->Values(), archiveView->Model(), filter), filterNote());
    archiveView->Chart()->SetHiddenSessions(filter.hiddenSessions);
    UpdateReportOptions(CurrentMode());
    filtering = false;
}

void TGetDataWidgets::OnDownloadButtonCreated(QModelIndex, QPushButton *button, uint32_t session, uint32_t)
{
    const ArcBlock *block = FindSessionBlock(*StatisticsImage(), session);
    if (!block) {
        button->setEnabled(false);
        return;
    }
    const std::optional<SessionStatistics> statistics = DecodeStatisticsBlock(*block);
    if (!statistics || !statistics->CanDownloadPart()) {
        button->setEnabled(false);
        return;
    }
    const quint32 first = ArcQuartersPerBlock * statistics->firstBlock;
    const quint32 last = ArcQuartersPerBlock * statistics->lastBlock;
    connect(button, &QPushButton::clicked, this, [this, first, last, session] {
        archiveDownload->DownloadSessionPart(first, last, session);
        tabs->setCurrentIndex(ArchiveTab);
    });
}

namespace {
QByteArray Sha256OrNone(const QByteArray &bytes)
{
    return bytes.isEmpty() ? QByteArray() : TReportDigests::Sha256(bytes);
}
} // namespace

TReportInput TGetDataWidgets::reportInput()
{
    TReportInput input;
    input.state = *state;
    input.settings = *settingsImage;
    input.storeModes = storeModes ? *storeModes : TStoreModes::Texts();
    const int mode = CurrentMode();
    input.statisticsOnly = mode == ModeStatistics;
    input.chartOnly = mode == ModeChart;
    input.pcNow = SystemClock::Now();
    input.clockIsFileTime = !nfcStorage && loggerSession->ClockIsFileTime();
    input.leftOut = CountLeftOutBlocks(*ArchiveImage(), state->model);
    // An NFC download leaves a failed block out at once, so the image cannot tell.
    if (nfcStorage)
        input.leftOut.badCrc += int(loggerSession->DroppedBlocks(LoggerSession::Archive) +
                                    loggerSession->DroppedBlocks(LoggerSession::Statistics));
    // The bytes the report was made from: what "SAVE DATA" writes for a download, the logger file otherwise.
    input.dataSha256 = Sha256OrNone(loggerSession->ShownBytes());
    if (library)
        input.libraryHead = library->Head();
    return input;
}

QStringList TGetDataWidgets::ProtectedFiles() const
{
    QStringList files = library ? library->OwnFiles() : QStringList();
    const LoggerStorageInfo &storage = loggerSession->Storage();
    files << LoggerFilePath(storage);
    const QString root = storage.Volume.rootPath();
    if (!root.isEmpty())
        files << QDir(root).filePath(QLatin1String(LoggerFile::SettingsFileName))
              << QDir(root).filePath(QLatin1String(LoggerFile::ArchiveFileName));
    return files;
}

void TGetDataWidgets::OnSaveReportButtonClicked()
{
    const TReportInput input = reportInput();
    // The views are the report's sections: they write what they show.
    const TReportContent content(input, *statisticsTree, *archiveView);

    const QString chosen =
        Dialogs::Current().SaveFileName(this, tr("Файл для сохранения отчёта"),
                                        QDir(Dialogs::DocumentsFolder()).filePath(content.DefaultName()),
                                        tr("Текстовый файл (*.txt)"), QStringLiteral("txt"));
    if (chosen.isEmpty())
        return;
    const TReportPaths paths = ReportPaths(chosen);
    const QString title = QApplication::applicationName();
    const QStringList untouchable = ProtectedFiles();
    if (const QString refusal = TReportFiles::Refusal(paths, true, untouchable); !refusal.isEmpty()) {
        Dialogs::Critical(this, title, tr("Отчёт не создан: %1").arg(refusal));
        return;
    }
    if (QFileInfo::exists(paths.pdf) &&
        !Dialogs::Current().Question(
            this, title,
            tr("Файл '%1' уже существует. Заменить его?").arg(QDir::toNativeSeparators(paths.pdf))))
        return;
    const bool open = Dialogs::Current().Question(this, title, tr("Открыть файлы отчёта после создания?"));
    const std::unique_ptr<TReportLedger> ledger = library ? library->ReportLedger(CurrentMode()) : nullptr;
    QString failure, signer;
    if (!TReportFiles::Write(content, *pdf, paths, true, failure, &signer,
                             TReportGuard{untouchable, ledger.get()})) {
        Dialogs::Critical(this, title, tr("Отчёт не создан: %1").arg(failure));
        return;
    }
    Dialogs::Information(this, TReportFiles::SigningText(signer));
    if (open)
        openReportFiles(paths);
}

void TGetDataWidgets::OnSaveDataButtonClicked()
{
    const QByteArray bytes = loggerSession->ShownBytes();
    const QString name = DescribeDevice(*state, 0).serialText + '_' +
                         DeviceTimeToDateTime(state->time).toString("ddMMyyyy_hhmmss") + '_' +
                         QLatin1String(LoggerFile::ArchiveFileName);
    const QString path = Dialogs::Current().SaveFileName(
        this, tr("Файл для сохранения данных прибора"), QDir(Dialogs::DocumentsFolder()).filePath(name),
        tr("Данные прибора (*.BIN *.bin)"), QStringLiteral("BIN"));
    if (path.isEmpty())
        return;
    const QString title = QApplication::applicationName();
    if (const QString refusal = TOutputRefusal::Text(path, ProtectedFiles()); !refusal.isEmpty()) {
        Dialogs::Critical(this, title, tr("Файл не сохранён: %1").arg(refusal));
        return;
    }
    QString reason;
    if (!DurableFile::Write(path, bytes, DurableFile::SyncToDevice, &reason)) {
        Dialogs::Critical(this, title,
                          tr("Не удалось сохранить файл '%1': %2. Прежний файл, если он был, не изменён.")
                              .arg(QDir::toNativeSeparators(path), reason));
        return;
    }
    Dialogs::Information(this,
                         tr("Данные прибора сохранены в файл '%1'. Откройте его, перетащив в окно программы.")
                             .arg(QDir::toNativeSeparators(path)));
}

void TGetDataWidgets::openReportFiles(const TReportPaths &paths)
{
    bool opened = Dialogs::Current().OpenWithDesktop(paths.pdf);
    opened = Dialogs::Current().OpenWithDesktop(paths.text) && opened;
    if (!opened)
        Dialogs::Information(this, tr("Не удалось открыть файлы отчёта. Они сохранены в папке %1")
                                       .arg(QDir::toNativeSeparators(QFileInfo(paths.text).absolutePath())));
}
