#include "panels/TSettings.h"

#include "base/Sleeper.h"
#include "modbus/ModbusClientNfc.h"
#include "model/DeviceText.h"
#include "model/DurableFile.h"
#include "model/ModelCodes.h"
#include "model/RegisterMap.h"
#include "model/SystemClock.h"
#include "panels/SettingsFile.h"
#include "panels/SpinBoxSelection.h"
#include "panels/TManufactureSettingsWidget.h"
#include "panels/TViolationsProfileTree.h"
#include "panels/TimeOffsetSpinBox.h"
#include "ui/Dialogs.h"
#include "ui/Styles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTabWidget>

using namespace VialtoDataStruct;

namespace {
constexpr int ownerTextLength = 63;
constexpr int patientTextLength = 127;
constexpr int maxAlarmDuration = 120;
constexpr int maxAge = 127;
constexpr int restartWaitSteps = 10; // the logger restarts after a write
constexpr int restartWaitStepMs = 100;
constexpr int configureDelayMs = 500; // the logger needs a moment after the clock write
constexpr qint64 maxTemplateBytes = 1 << 20;
const QString dateTimeFormat = QStringLiteral("dd.MM.yyyy hh:mm");
constexpr int editorHeight = 42; // 12 pt text inside the fields' 10-pixel border images

// Sets a flag for the lifetime of the guard.
class FlagGuard
{
public:
    explicit FlagGuard(bool *flag) : flag(flag) { *flag = true; }
    ~FlagGuard() { *flag = false; }
    FlagGuard(const FlagGuard &) = delete;
    FlagGuard &operator=(const FlagGuard &) = delete;

private:
    bool *flag;
};

// Closes the NFC port on every way out of an operation.
class PortGuard
{
public:
    explicit PortGuard(QIODevice &port) : port(port) {}
    ~PortGuard() { port.close(); }
    PortGuard(const PortGuard &) = delete;
    PortGuard &operator=(const PortGuard &) = delete;

private:
    QIODevice &port;
};

std::unique_ptr<ModbusClient::TRequest> Request(ModbusClient::TDevice *device, void *data,
                                                const RegisterMap::Area &area, quint8 function)
{
    return std::make_unique<ModbusClient::TRequest>(device, data, area.count * 2, function, area.start,
                                                    area.perExchange, area.attempts);
}

QDateTime DateTimeRangeStart()
{
    return QDateTime(QDate(DeviceYearFirst, 1, 1), QTime(0, 0));
}
QDateTime DateTimeRangeEnd()
{
    return QDateTime(QDate(DeviceYearLast, 12, 31), QTime(23, 59));
}

// The computer's wall clock, as a date-time editor shows it.
QDateTime LocalNow()
{
    const QDateTime now = SystemClock::Now();
    return QDateTime(now.date(), QTime(now.time().hour(), now.time().minute()));
}

QDateTimeEdit *DateTimeEdit(QWidget *parent, const char *name)
{
    auto *edit = new QDateTimeEdit(parent);
    edit->setObjectName(name);
    edit->setDisplayFormat(dateTimeFormat);
    edit->setDateTimeRange(DateTimeRangeStart(), DateTimeRangeEnd());
    edit->setStyleSheet(FieldStyle + SpinButtonsStyle);
    return edit;
}

QLineEdit *LineEdit(QWidget *parent, const char *name, int maxLength)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setMaxLength(maxLength);
    edit->setStyleSheet(FieldStyle);
    return edit;
}

QSpinBox *SpinBox(QWidget *parent, const char *name, int minimum, int maximum)
{
    auto *spin = new QSpinBox(parent);
    spin->setObjectName(name);
    spin->setRange(minimum, maximum);
    spin->setStyleSheet(FieldStyle + SpinButtonsStyle);
    return spin;
}

QDoubleSpinBox *ThresholdSpin(QWidget *parent, const char *name)
{
    auto *spin = new QDoubleSpinBox(parent);
    spin->setObjectName(name);
    spin->setDecimals(1);
    spin->setSingleStep(0.1);
    spin->setStyleSheet(FieldStyle + SpinButtonsStyle);
    return spin;
}

QComboBox *ComboBox(QWidget *parent, const char *name)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->setStyleSheet(FieldStyle + DropDownStyle);
    return combo;
}

QPushButton *Button(QWidget *parent, const char *name)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(name);
    button->setStyleSheet(ButtonStyle12);
    return button;
}

QWidget *Page(QWidget *parent, const char *name)
{
    auto *page = new QWidget(parent);
    page->setObjectName(name);
    return page;
}

// Template values: a number, or nothing when the text is not one.
std::optional<int> TemplateInt(const QMap<QString, QString> &values, const QString &key)
{
    bool ok = false;
    const int value = values.value(key).trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}
std::optional<double> TemplateDouble(const QMap<QString, QString> &values, const QString &key)
{
    bool ok = false;
    const double value = values.value(key).trimmed().toDouble(&ok);
    return ok && qIsFinite(value) ? std::optional<double>(value) : std::nullopt;
}

void SetFromTemplate(QSpinBox *spin, const std::optional<int> &value)
{
    if (value)
        spin->setValue(*value);
}
void SetFromTemplate(QDoubleSpinBox *spin, const std::optional<double> &value)
{
    if (value)
        spin->setValue(*value);
}
} // namespace

TSettings::TSettings(ModbusClientNfc *client, ModbusClient::TDevice *device, const StateStruct *state,
                     bool *downloadBusy, const LoggerStorageInfo *storage, const QStringList *storeModes,
                     QWidget *parent)
    : QWidget(parent), Record{}, client(client), state(state), downloadBusy(downloadBusy), storage(storage),
      storeModes(storeModes)
{
    Record *record = this;
    baseRequest = Request(device, record, RegisterMap::BaseSettings, RegisterMap::ReadHoldingRegisters);
    alarmRequest = Request(device, record, RegisterMap::AlarmSettings, RegisterMap::ReadHoldingRegisters);
    profileRequest = Request(device, record, RegisterMap::ProfileSettings, RegisterMap::ReadHoldingRegisters);
    patientRequest =
        Request(device, &record->patient, RegisterMap::Patient, RegisterMap::ReadHoldingRegisters);
    commandRequest =
        Request(device, &commandValue, RegisterMap::Command, RegisterMap::WriteMultipleRegisters);
    clockRequest = Request(device, &clockValue, RegisterMap::Clock, RegisterMap::WriteMultipleRegisters);

    for (quint32 code = 0; code < ModelNameCount; ++code)
        modelNames << ModelName(code);
    bloodGroups = QStringList{"0(I)", "A(II)", "B(III)", "AB(IV)"};
    rhesusList = QStringList{"Rh+", "Rh-"};

    pages = new QTabWidget(this);
    pages->setObjectName("pages");
    pages->setStyleSheet(TabBarStyle.arg(14).arg(160).arg(20).arg(220));
    pages->setIconSize(QSize(32, 32));
    BuildCommonPage();
    BuildAlarmPage();
    BuildPatientPage();
    profileTree = new TViolationsProfileTree(profile.range, state, this);
    profileTree->setObjectName("profileTree");
    factoryPanel = new TManufactureSettingsWidget(client, device, &lastError, state, this);
    factoryPanel->setObjectName("factoryPanel");
    for (QWidget *page : {commonPage, alarmPage, patientPage, static_cast<QWidget *>(profileTree),
                          static_cast<QWidget *>(factoryPanel)})
        page->hide();

    statusText = new QLabel(this);
    statusText->setObjectName("statusText");
    statusText->setAlignment(Qt::AlignCenter);
    statusText->setStyleSheet(TitleTextStyle);
    statusText->hide();
    BuildButtons();
    BuildLayout();
    Retranslate();
}

TSettings::~TSettings() = default;

TManufactureSettings *TSettings::FactoryImage()
{
    return factoryPanel->Image();
}

// --- building --------------------------------------------------------------------

// A row of a page: the label, right-aligned, left of its editor. The owner
// texts are long, so their labels stand above a field of the page's width.
QLabel *TSettings::AddRow(QGridLayout *rows, QWidget *editor)
{
    auto *label = new QLabel(rows->parentWidget());
    label->setStyleSheet(LabelStyle);
    editor->setMinimumHeight(editorHeight);
    const int row = rows->rowCount();
    if (qobject_cast<QLineEdit *>(editor)) {
        rows->addWidget(label, row, 0, 1, 2);
        rows->addWidget(editor, row + 1, 0, 1, 2);
    } else {
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        rows->addWidget(label, row, 0);
        rows->addWidget(editor, row, 1, Qt::AlignLeft);
    }
    return label;
}

QGridLayout *TSettings::PageRows(QWidget *page)
{
    auto *rows = new QGridLayout(page);
    rows->setColumnStretch(1, 1);
    return rows;
}

void TSettings::FinishPage(QGridLayout *rows)
{
    rows->setRowStretch(rows->rowCount(), 1);
}

void TSettings::BuildCommonPage()
{
    commonPage = Page(this, "commonPage");
    QGridLayout *rows = PageRows(commonPage);
    companyEdit = LineEdit(commonPage, "companyEdit", ownerTextLength);
    productEdit = LineEdit(commonPage, "productEdit", ownerTextLength);
    personEdit = LineEdit(commonPage, "personEdit", ownerTextLength);
    periodSpin = SpinBox(commonPage, "periodSpin", 1, 60);
    delaySpin = SpinBox(commonPage, "delaySpin", 0, 240);
    startByButtonCheck = new QCheckBox(commonPage);
    startByButtonCheck->setObjectName("startByButtonCheck");
    startByButtonCheck->setStyleSheet(SwitchIndicatorStyle);
    startTimeEdit = DateTimeEdit(commonPage, "startTimeEdit");
    linesPerPageSpin = SpinBox(commonPage, "linesPerPageSpin", 1, 10000);
    timeZoneBox = new TimeOffsetSpinBox(commonPage);
    timeZoneBox->setObjectName("timeZoneBox");
    timeZoneBox->setStyleSheet(FieldStyle + SpinButtonsStyle);
    timeZoneBox->setEnabled(false);
    storeModeCombo = ComboBox(commonPage, "storeModeCombo");

    companyLabel = AddRow(rows, companyEdit);
    productLabel = AddRow(rows, productEdit);
    personLabel = AddRow(rows, personEdit);
    periodLabel = AddRow(rows, periodSpin);
    delayLabel = AddRow(rows, delaySpin);
    startByButtonLabel = AddRow(rows, startByButtonCheck);
    startTimeLabel = AddRow(rows, startTimeEdit);
    linesPerPageLabel = AddRow(rows, linesPerPageSpin);
    timeZoneLabel = AddRow(rows, timeZoneBox);
    storeModeLabel = AddRow(rows, storeModeCombo);
    FinishPage(rows);

    for (QSpinBox *spin : {periodSpin, delaySpin, linesPerPageSpin})
        DeselectTextOnChange(spin);
    connect(startByButtonCheck, &QCheckBox::stateChanged, this, &TSettings::OnStartByButtonCheckedChange);
    for (QLineEdit *edit : {companyEdit, productEdit, personEdit})
        connect(edit, &QLineEdit::textChanged, this, &TSettings::SetWriteEnable);
}

void TSettings::BuildAlarmPage()
{
    alarmPage = Page(this, "alarmPage");
    QGridLayout *rows = PageRows(alarmPage);
    alarmHighSpin = ThresholdSpin(alarmPage, "alarmHighSpin");
    timeUpSpin = SpinBox(alarmPage, "timeUpSpin", 0, maxAlarmDuration);
    alarmLowSpin = ThresholdSpin(alarmPage, "alarmLowSpin");
    timeDownSpin = SpinBox(alarmPage, "timeDownSpin", 0, maxAlarmDuration);
    alarmHighLabel = AddRow(rows, alarmHighSpin);
    timeUpLabel = AddRow(rows, timeUpSpin);
    alarmLowLabel = AddRow(rows, alarmLowSpin);
    timeDownLabel = AddRow(rows, timeDownSpin);
    FinishPage(rows);
    for (QAbstractSpinBox *spin :
         std::initializer_list<QAbstractSpinBox *>{alarmHighSpin, timeUpSpin, alarmLowSpin, timeDownSpin})
        DeselectTextOnChange(spin);
}

void TSettings::BuildPatientPage()
{
    patientPage = Page(this, "patientPage");
    QGridLayout *rows = PageRows(patientPage);
    patientNameEdit = LineEdit(patientPage, "patientNameEdit", patientTextLength);
    sexCheck = new QCheckBox(patientPage);
    sexCheck->setObjectName("sexCheck");
    sexCheck->setStyleSheet(GenderIndicatorStyle);
    ageSpin = SpinBox(patientPage, "ageSpin", 0, maxAge);
    bloodCombo = ComboBox(patientPage, "bloodCombo");
    bloodCombo->addItems(bloodGroups);
    rhesusCombo = ComboBox(patientPage, "rhesusCombo");
    rhesusCombo->addItems(rhesusList);
    intoleranceEdit = LineEdit(patientPage, "intoleranceEdit", patientTextLength);
    admissionEdit = DateTimeEdit(patientPage, "admissionEdit");
    diagnosisEdit = LineEdit(patientPage, "diagnosisEdit", patientTextLength);

    patientNameLabel = AddRow(rows, patientNameEdit);
    sexLabel = AddRow(rows, sexCheck);
    ageLabel = AddRow(rows, ageSpin);
    bloodLabel = AddRow(rows, bloodCombo);
    rhesusLabel = AddRow(rows, rhesusCombo);
    intoleranceLabel = AddRow(rows, intoleranceEdit);
    admissionLabel = AddRow(rows, admissionEdit);
    diagnosisLabel = AddRow(rows, diagnosisEdit);
    FinishPage(rows);
    connect(patientNameEdit, &QLineEdit::textChanged, this, &TSettings::SetWriteEnable);
}

void TSettings::BuildButtons()
{
    readButton = Button(this, "readButton");
    saveButton = Button(this, "saveButton");
    storageButton = Button(this, "storageButton");
    loadTemplateButton = Button(this, "loadTemplateButton");
    saveTemplateButton = Button(this, "saveTemplateButton");
    connect(readButton, &QPushButton::clicked, this, &TSettings::OnReadButtonClicked);
    connect(saveButton, &QPushButton::clicked, this, &TSettings::OnSaveButtonClicked);
    connect(storageButton, &QPushButton::clicked, this, &TSettings::OnStorageButtonClicked);
    connect(loadTemplateButton, &QPushButton::clicked, this, &TSettings::LoadTemplate);
    connect(saveTemplateButton, &QPushButton::clicked, this, &TSettings::SaveTemplate);
}

void TSettings::BuildLayout()
{
    // The pages and the operation text take turns in the same place. They
    // scroll; the buttons below stay in view on a short screen.
    auto *form = new QWidget;
    auto *top = new QGridLayout(form);
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(pages, 0, 0);
    top->addWidget(statusText, 0, 0);
    auto *formScroll = new QScrollArea;
    formScroll->setObjectName("formScroll");
    formScroll->setWidgetResizable(true);
    formScroll->setFrameShape(QFrame::NoFrame);
    formScroll->setStyleSheet(ScrollBarStyle);
    formScroll->setWidget(form);

    auto *left = new QVBoxLayout;
    left->addWidget(readButton);
    left->addWidget(saveButton);
    auto *right = new QVBoxLayout;
    right->addWidget(loadTemplateButton);
    right->addWidget(saveTemplateButton);
    auto *buttons = new QHBoxLayout;
    buttons->addLayout(left);
    buttons->addStretch(1);
    buttons->addWidget(storageButton, 0, Qt::AlignCenter);
    buttons->addStretch(1);
    buttons->addLayout(right);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(formScroll, 1);
    layout->addLayout(buttons);
}

// --- model -------------------------------------------------------------------------

bool TSettings::ServiceMode() const
{
    return state->extStatus & ExtStatusService;
}

bool TSettings::IsNfcDevice() const
{
    return IsModelIn(Model(), NfcDevicesMask);
}

ModbusClient::TRequest *TSettings::RequestForModel()
{
    if (IsModelIn(Model(), BaseModelsMask))
        return baseRequest.get();
    if (IsModelIn(Model(), AlarmModelsMask))
        return alarmRequest.get();
    if (IsModelIn(Model(), ProfileModelsMask))
        return profileRequest.get();
    if (Model() == ModelThermometer)
        return patientRequest.get();
    return nullptr;
}

QString TSettings::PageTitle(QWidget *page) const
{
    if (page == commonPage)
        return tr("ОБЩИЕ");
    if (page == alarmPage)
        return tr("СИГНАЛИЗАТОР");
    if (page == profileTree)
        return tr("ТЕМП.ПРОФИЛЬ");
    if (page == patientPage)
        return tr("ПАЦИЕНТ");
    return tr("ЗАВОДСКИЕ");
}

// --- texts ---------------------------------------------------------------------------

void TSettings::Retranslate()
{
    factoryPanel->Retranslate();
    profileTree->Retranslate();
    readButton->setText(tr("СЧИТАТЬ НАСТРОЙКИ"));
    saveButton->setText(tr("СОХРАНИТЬ НАСТРОЙКИ"));
    storageButton->setText(tr("В РЕЖИМ ХРАНЕНИЯ"));
    loadTemplateButton->setText(tr("ВЫБРАТЬ ШАБЛОН"));
    saveTemplateButton->setText(tr("СОХРАНИТЬ ШАБЛОН"));

    const bool extended = state->options & OptionExtendedRange;
    alarmHighLabel->setText(extended ? tr("Верхний порог сигнализации (-40..+120 °C)")
                                     : tr("Верхний порог сигнализации (-25..+55 °C)"));
    alarmLowLabel->setText(extended ? tr("Нижний порог сигнализации (-40..+120 °C)")
                                    : tr("Нижний порог сигнализации (-25..+55 °C)"));
    for (QDoubleSpinBox *spin : {alarmHighSpin, alarmLowSpin})
        spin->setRange(extended ? -40 : -25, extended ? 120 : 55);
    timeUpLabel->setText(tr("Длительность до нарушения (1..120мин, 0-выкл)"));
    timeDownLabel->setText(tr("Длительность до нарушения (1..120мин, 0-выкл)"));

    companyLabel->setText(tr("Наименование организации (от 1 до 63 символов)"));
    productLabel->setText(tr("Наименование продукции (от 1 до 63 символов)"));
    personLabel->setText(tr("ФИО ответственного (от 1 до 63 символов)"));
    periodLabel->setText(tr("Период измерения (1..60мин)"));
    delayLabel->setText(tr("Время задержки старта (0..240мин)"));
    startByButtonLabel->setText(tr("Старт по кнопке"));
    startTimeLabel->setText(tr("Старт по времени"));
    linesPerPageLabel->setText(tr("Количество строк на одну страницу"));
    timeZoneLabel->setText(tr("Часовой пояс"));
    storeModeLabel->setText(tr("Режим записи"));

    patientNameLabel->setText(tr("Фамилия, имя, отчество"));
    sexLabel->setText(tr("Пол"));
    ageLabel->setText(tr("Возраст"));
    bloodLabel->setText(tr("Группа крови"));
    rhesusLabel->setText(tr("Резус-фактор крови"));
    intoleranceLabel->setText(tr("Непереносимость"));
    admissionLabel->setText(tr("Дата и время поступления"));
    diagnosisLabel->setText(tr("Диагноз"));

    const int storeMode = storeModeCombo->currentIndex();
    storeModeCombo->clear();
    storeModeCombo->addItems(*storeModes);
    storeModeCombo->setCurrentIndex(storeMode);
    for (int i = 0; i < pages->count(); ++i)
        pages->setTabText(i, PageTitle(pages->widget(i)));
    if (showingReadError)
        ShowReadError();
}

// --- record -> pages -------------------------------------------------------------

void TSettings::ShowSettings()
{
    showingReadError = false;
    pages->clear();
    if (ServiceMode()) {
        pages->addTab(factoryPanel, PageTitle(factoryPanel));
        factoryPanel->ShowFactory();
        writable = true;
        SetWriteEnable();
        EnableEditing(true);
        storageButton->setEnabled(true);
        statusText->hide();
        pages->show();
        return;
    }

    // A saved file is shown as a USB volume's ARCHIVE.BIN: read-only, whatever logger wrote it.
    const bool savedFile = !storage->FilePath.isEmpty();
    readButton->setVisible(!IsModelIn(Model(), UsbModelsMask) && !savedFile);
    QList<QWidget *> modelPages;
    if (IsModelIn(Model(), ArchiveModelsMask))
        modelPages << commonPage;
    if (IsModelIn(Model(), AlarmModelsMask))
        modelPages << alarmPage;
    if (IsModelIn(Model(), ProfileModelsMask))
        modelPages << profileTree;
    if (Model() == ModelThermometer)
        modelPages << patientPage;
    for (QWidget *page : qAsConst(modelPages))
        pages->addTab(page, PageTitle(page));
    const bool hasStoreMode = StoreMode(Model()) != nullptr;
    storeModeLabel->setVisible(hasStoreMode);
    storeModeCombo->setVisible(hasStoreMode);
    pages->show();
    statusText->hide();

    writable = (state->status & (StatusConfigured | StatusClockSet)) != (StatusConfigured | StatusClockSet);
    if (IsModelIn(Model(), UsbModelsMask))
        writable = writable && storage->SettingsOnly;
    writable = writable && !savedFile;

    if (Model() == ModelThermometer) {
        ShowPatient();
        writable = true;
        SetWriteEnable();
        EnableEditing(true);
        return;
    }
    ShowModelValues();
    if (!IsModelIn(Model(), ArchiveModelsMask))
        return;
    ShowCommonValues();
    SetWriteEnable();
    EnableEditing(writable);
    storageButton->setEnabled(writable);
}

void TSettings::ShowModelValues()
{
    const int storeMode = StoreMode(Model()) ? *StoreMode(Model()) : 0;
    if (IsModelIn(Model(), AlarmModelsMask)) {
        alarmHighSpin->setValue(alarm.alarmHigh);
        timeUpSpin->setValue(alarm.timeUp);
        alarmLowSpin->setValue(alarm.alarmLow);
        timeDownSpin->setValue(alarm.timeDown);
        storeModeCombo->setCurrentIndex(storeMode);
    } else if (IsModelIn(Model(), ProfileModelsMask)) {
        profileTree->ShowRanges();
        storeModeCombo->setCurrentIndex(storeMode);
    }
}

void TSettings::ShowCommonValues()
{
    companyEdit->setText(FromDeviceText(company));
    productEdit->setText(FromDeviceText(product));
    personEdit->setText(FromDeviceText(person));
    periodSpin->setValue(period);
    delaySpin->setValue(delay);
    startByButtonCheck->setChecked(startByButton != 0);
    // A zeroed record holds no start time: offer the current one, not the previous logger's.
    const QDateTime start(QDate(startYear + 2000, startMonth, startDay), QTime(startHour, startMinute));
    startTimeEdit->setDateTime(start.isValid() ? start : LocalNow());
    startTimeEdit->setEnabled(!startByButtonCheck->isChecked());
    linesPerPageSpin->setValue(linesPerPage);
    // A writable logger gets the computer's time zone; a configured one shows its own.
    if (writable)
        timeZoneBox->setValue(TimeOffsetSpinBox::Representable(SystemClock::Now().offsetFromUtc() / 60));
    else
        timeZoneBox->setOffset(utcHours, int(qMin<quint32>(utcMinutes, 59)));
}

void TSettings::ShowPatient()
{
    patientNameEdit->setText(FromDeviceText(patient.patientName));
    sexCheck->setChecked(patient.sexAge & 1);
    ageSpin->setValue(patient.sexAge >> 1);
    bloodCombo->setCurrentIndex(patient.blood & 3);
    rhesusCombo->setCurrentIndex((patient.blood >> 2) & 1);
    intoleranceEdit->setText(FromDeviceText(patient.intolerance));
    admissionEdit->setDateTime(DeviceTimeToDateTime(patient.admission));
    diagnosisEdit->setText(FromDeviceText(patient.diagnosis));
}

void TSettings::EnableEditing(bool enabled)
{
    for (QWidget *widget : {commonPage, alarmPage, patientPage, static_cast<QWidget *>(profileTree),
                            static_cast<QWidget *>(loadTemplateButton)})
        widget->setEnabled(enabled);
}

void TSettings::SetWriteEnable()
{
    bool result = writable;
    if (!ServiceMode()) {
        QList<QLineEdit *> required;
        if (IsModelIn(Model(), ArchiveModelsMask))
            required = {companyEdit, productEdit, personEdit};
        else if (Model() == ModelThermometer)
            required = {patientNameEdit};
        for (QLineEdit *edit : qAsConst(required)) {
            const bool empty = edit->text().isEmpty();
            edit->setStyleSheet(empty ? FieldAlertStyle : FieldStyle);
            result = result && !empty;
        }
    }
    saveButton->setEnabled(result);
}

void TSettings::OnStartByButtonCheckedChange(int checkState)
{
    const bool byTime = checkState == Qt::Unchecked;
    startTimeEdit->setEnabled(byTime);
    if (byTime)
        startTimeEdit->setDateTime(LocalNow());
}

// --- pages -> record -------------------------------------------------------------

void TSettings::ApplyEditor()
{
    if (IsModelIn(Model(), AlarmModelsMask)) {
        alarm.alarmHigh = float(alarmHighSpin->value());
        alarm.alarmLow = float(alarmLowSpin->value());
        alarm.timeUp = timeUpSpin->value();
        alarm.timeDown = timeDownSpin->value();
    } else if (IsModelIn(Model(), ProfileModelsMask)) {
        profileTree->ApplyRanges();
    }
    if (qint32 *storeMode = StoreMode(Model()))
        *storeMode = qMax(0, storeModeCombo->currentIndex());

    if (Model() == ModelThermometer) {
        ToDeviceText(patientNameEdit->text(), patient.patientName);
        ToDeviceText(intoleranceEdit->text(), patient.intolerance);
        ToDeviceText(diagnosisEdit->text(), patient.diagnosis);
        patient.sexAge = quint8(ageSpin->value() * 2 + (sexCheck->isChecked() ? 1 : 0));
        patient.blood =
            quint8((patient.blood & ~0x07) | bloodCombo->currentIndex() | (rhesusCombo->currentIndex() << 2));
        DateTimeToDeviceTime(admissionEdit->dateTime(), patient.admission);
        return;
    }
    if (!IsModelIn(Model(), ArchiveModelsMask))
        return;
    ToDeviceText(companyEdit->text(), company);
    ToDeviceText(productEdit->text(), product);
    ToDeviceText(personEdit->text(), person);
    period = periodSpin->value();
    delay = delaySpin->value();
    startByButton = startByButtonCheck->isChecked() ? 1 : 0;
    const QDateTime start = startTimeEdit->dateTime();
    startDay = start.date().day();
    startMonth = start.date().month();
    startYear = start.date().year() - 2000;
    startHour = start.time().hour();
    startMinute = start.time().minute();
    linesPerPage = linesPerPageSpin->value();
    utcHours = timeZoneBox->hours();
    utcMinutes = quint32(timeZoneBox->minutes());
}

// --- NFC ------------------------------------------------------------------------------

bool TSettings::ReadFromNfc()
{
    if (*downloadBusy) {
        Dialogs::Warning(this, tr("Остановите загрузку архива и повторите операцию"));
        return false;
    }
    FlagGuard busy(downloadBusy);
    if (ServiceMode()) {
        factoryPanel->ReadFromNfc();
        return lastError == 0;
    }

    auto &port = client->Port();
    if (!port.open(QIODevice::ReadWrite)) {
        lastError = port.Error();
        return false;
    }
    PortGuard closePort(port);
    ModbusClient::TRequest *request = RequestForModel();
    if (!request)
        return false;
    request->Function = RegisterMap::ReadHoldingRegisters;
    SetOperationText(tr("ЧТЕНИЕ ДАННЫХ ..."));
    readButton->setEnabled(false);
    saveButton->setEnabled(false);
    writable = false;
    EnableEditing(true);
    QCoreApplication::processEvents();

    lastError = client->Transaction(request);
    readButton->setEnabled(true);
    return lastError == 0;
}

void TSettings::SetOperationText(const QString &text)
{
    pages->hide();
    statusText->setText(text);
    statusText->show();
}

void TSettings::ShowReadError()
{
    showingReadError = true;
    SetOperationText(tr("Ошибка чтения настроек:\n") + ModbusClient::ErrorText(lastError));
    writable = false;
    SetWriteEnable();
    EnableEditing(true);
}

bool TSettings::SynchroniseClock()
{
    DateTimeToDeviceTime(SystemClock::Now(), clockValue);
    lastError = client->Transaction(clockRequest.get());
    return lastError == 0;
}

void TSettings::WriteNfc(quint32 command)
{
    if (*downloadBusy) {
        Dialogs::Warning(this, tr("Остановите загрузку архива/статистики и повторите операцию"));
        return;
    }
    FlagGuard busy(downloadBusy);
    auto &port = client->Port();
    PortGuard closePort(port);

    if (command == RegisterMap::CommandStorageMode) {
        commandValue = command;
        lastError = client->Transaction(commandRequest.get());
    } else if (ServiceMode()) {
        factoryPanel->WriteToNfc();
    } else {
        ModbusClient::TRequest *request = RequestForModel();
        if (!request) {
            Dialogs::Warning(this, tr("Модель прибора не поддерживается"));
            return;
        }
        if (Model() != ModelThermometer) {
            if (!(state->status & StatusClockSet) && !SynchroniseClock())
                Dialogs::Warning(this, tr("Ошибка сихронизации времени, попробуйте ещё раз:\n") +
                                           ModbusClient::ErrorText(lastError));
            // A logger is configured once: its settings are never rewritten.
            if (state->status & StatusConfigured) {
                Dialogs::Warning(this, tr("Метка уже конфигурирована.\nОперация выполняется однократно."));
                return;
            }
        }
        if (!port.open(QIODevice::ReadWrite)) {
            lastError = port.Error();
            return;
        }
        if (Model() != ModelThermometer)
            Sleeper::Sleep(configureDelayMs);
        request->Function = RegisterMap::WriteMultipleRegisters;
        ApplyEditor();
        SetOperationText(tr("ЗАПИСЬ ДАННЫХ ..."));
        readButton->setEnabled(false);
        saveButton->setEnabled(false);
        storageButton->setEnabled(false);
        writable = false;
        QCoreApplication::processEvents();
        lastError = client->Transaction(request);
        request->Function = RegisterMap::ReadHoldingRegisters;
        readButton->setEnabled(true);
    }
    ShowWriteResult();
    if (Model() != ModelThermometer)
        RestartAfterWriting();
}

void TSettings::ShowWriteResult()
{
    if (lastError != 0) {
        Dialogs::Warning(this, tr("Ошибка записи настроек:\n") + ModbusClient::ErrorText(lastError));
        return;
    }
    Dialogs::Information(this, tr("Настройки успешно записаны\n"));
    QCoreApplication::processEvents();
    pages->show();
    statusText->hide();
    saveButton->setEnabled(true);
    writable = true;
}

void TSettings::RestartAfterWriting()
{
    SetOperationText(tr("ПЕРЕЗАПУСК МЕТКИ ..."));
    saveButton->setEnabled(false);
    storageButton->setEnabled(false);
    writable = false;
}

void TSettings::WaitForRestart()
{
    for (int i = 0; i < restartWaitSteps; ++i) {
        QCoreApplication::processEvents();
        Sleeper::Sleep(restartWaitStepMs);
    }
}

// --- buttons ----------------------------------------------------------------------------

void TSettings::OnReadButtonClicked()
{
    if (!IsNfcDevice())
        return;
    if (ReadFromNfc())
        ShowSettings();
    else
        ShowReadError();
}

void TSettings::OnSaveButtonClicked()
{
    if (IsNfcDevice()) {
        WriteNfc(0);
        WaitForRestart();
        if (ReadFromNfc())
            ShowSettings();
        else
            ShowReadError();
    } else {
        WriteSettingsFile(0);
    }
    readButton->setEnabled(false);
}

void TSettings::OnStorageButtonClicked()
{
    if (IsNfcDevice()) {
        WriteNfc(RegisterMap::CommandStorageMode);
        WaitForRestart();
    } else {
        WriteSettingsFile(RegisterMap::CommandStorageMode);
    }
    readButton->setEnabled(false);
}

// --- USB ----------------------------------------------------------------------------------

namespace {
// A stick pulled out leaves its mount point behind as a folder of the computer's own disk:
// a file written there would be reported saved, and the logger would never see it.
bool StillMounted(const QStorageInfo &volume)
{
    const QStorageInfo now(volume.rootPath());
    return now.isValid() && now.isReady() && now.rootPath() == volume.rootPath() &&
           now.device() == volume.device();
}
} // namespace

void TSettings::WriteSettingsFile(quint32 command)
{
    QByteArray content;
    if (command == RegisterMap::CommandStorageMode) {
        content = SettingsFile::StorageCommand();
    } else if (ServiceMode()) {
        content = SettingsFile::FileBytes(factoryPanel->WriteToStorage());
    } else if (IsModelIn(Model(), UsbModelsMask)) {
        ApplyEditor();
        content = SettingsFile::FileBytes(SettingsFile::SettingsEntries(*this, Model()));
    } else {
        Dialogs::Warning(this, tr("Модель прибора не поддерживается"));
        return;
    }

    const QString path = QDir(storage->Volume.rootPath()).filePath(QStringLiteral("SETTINGS.TXT"));
    if (!StillMounted(storage->Volume) || !DurableFile::Write(path, content, DurableFile::SyncToDevice)) {
        Dialogs::Critical(this, tr("Ошибка"),
                          tr("Ошибка при открытии файла '%1'").arg(QDir::toNativeSeparators(path)));
        return;
    }
    Dialogs::Information(this, tr("Файла настроек '%1' сохранён.\nЧтобы применить настройки, необходимо "
                                  "отключить прибор от ПК.")
                                   .arg(QDir::toNativeSeparators(path)));
    saveButton->setEnabled(false);
    storageButton->setEnabled(false);
    writable = false;
}

// --- templates ----------------------------------------------------------------------------

QString TSettings::TemplateDirectory() const
{
    if (!templateDirectory.isEmpty())
        return templateDirectory;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QDir(documents).exists() ? documents : QDir::homePath();
}

void TSettings::SaveTemplate()
{
    const QString modelName = modelNames.value(int(qMin<quint32>(Model(), ModelNameCount)));
    if (modelName.isEmpty()) {
        Dialogs::Warning(this, tr("Модель прибора не поддерживается"));
        return;
    }
    const QString path =
        Dialogs::Current().SaveFileName(this, tr("Сохранить файл шаблона"), TemplateDirectory(),
                                        tr("Файл шаблона (*.tpl)"), QStringLiteral("tpl"));
    if (path.isEmpty())
        return;
    templateDirectory = QFileInfo(path).absolutePath();
    ApplyEditor();
    const QByteArray bytes =
        SettingsFile::TemplateBytes(modelName, SettingsFile::SettingsEntries(*this, Model()));
    if (!DurableFile::Write(path, bytes, DurableFile::NoSync))
        Dialogs::Critical(this, QCoreApplication::applicationName(), tr("Ошибка записи в файл"));
}

void TSettings::LoadTemplate()
{
    const QString path = Dialogs::Current().OpenFileName(this, tr("Открыть файл шаблона"),
                                                         TemplateDirectory(), tr("Файл шаблона (*.tpl)"));
    if (path.isEmpty())
        return;
    templateDirectory = QFileInfo(path).absolutePath();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Dialogs::Critical(this, QCoreApplication::applicationName(), tr("Ошибка чтения файла"));
        return;
    }
    const QByteArray bytes = file.read(maxTemplateBytes + 1);
    const std::optional<SettingsFile::ParsedTemplate> parsed =
        bytes.size() > maxTemplateBytes ? std::nullopt : SettingsFile::ParseTemplate(bytes);
    // A template names the model it was saved from; any known model's values may be loaded.
    if (!parsed || parsed->modelName.isEmpty() || !modelNames.contains(parsed->modelName)) {
        Dialogs::Critical(this, QCoreApplication::applicationName(),
                          tr("Файл '%1' не является файлом шаблона").arg(QDir::toNativeSeparators(path)));
        return;
    }
    ApplyTemplate(parsed->values);
}

// Template values go to the editors, not to the record; each is kept within its
// editor's range, and a value that is not a number leaves its editor as it was.
void TSettings::ApplyTemplate(const QMap<QString, QString> &values)
{
    const std::pair<const char *, QLineEdit *> texts[] = {
        {"COMPANY", companyEdit}, {"PRODUCT", productEdit}, {"PERSON", personEdit}};
    for (const auto &[key, edit] : texts)
        if (values.contains(key))
            edit->setText(SettingsFile::WithoutControlCharacters(values.value(key)));
    SetFromTemplate(periodSpin, TemplateInt(values, "PERIOD"));
    SetFromTemplate(delaySpin, TemplateInt(values, "DELAY"));
    SetFromTemplate(linesPerPageSpin, TemplateInt(values, "LINESPERPAGE"));
    if (const std::optional<int> button = TemplateInt(values, "BUTTON"))
        startByButtonCheck->setChecked(*button != 0);
    const std::optional<int> storeMode = TemplateInt(values, "STOREMODE");
    if (storeMode && *storeMode >= 0 && *storeMode < storeModeCombo->count())
        storeModeCombo->setCurrentIndex(*storeMode);
    SetFromTemplate(alarmHighSpin, TemplateDouble(values, "TUP"));
    SetFromTemplate(alarmLowSpin, TemplateDouble(values, "TDOWN"));
    SetFromTemplate(timeUpSpin, TemplateInt(values, "TIMEUP"));
    SetFromTemplate(timeDownSpin, TemplateInt(values, "TIMEDOWN"));
    for (int i = 0; i < ProfileRangeCount; ++i) {
        TViolationsTreeWidgetItems *entry = profileTree->Entry(i);
        const QString n = QString::number(i + 1);
        if (const std::optional<double> threshold = TemplateDouble(values, "T" + n))
            entry->SetThreshold(*threshold);
        if (const std::optional<int> duration = TemplateInt(values, "TIME" + n))
            entry->SetDuration(*duration);
        if (const std::optional<int> once = TemplateInt(values, "ONCE" + n))
            entry->SetOnce(*once);
        if (const std::optional<int> above = TemplateInt(values, "MAX" + n))
            entry->SetAbove(*above);
    }
    ApplyTemplateStartTime(values);
    // The time zone always follows the computer: UTCH and UTCM are not read.
}

void TSettings::ApplyTemplateStartTime(const QMap<QString, QString> &values)
{
    const QDateTime current = startTimeEdit->dateTime();
    auto part = [&values](const char *key, int absent, int unreadable) {
        if (!values.contains(key))
            return absent;
        return TemplateInt(values, key).value_or(unreadable);
    };
    const QDate date(part("YEAR", 0, current.date().year() - 2000) + 2000,
                     part("MONTH", 1, current.date().month()), part("DATE", 1, current.date().day()));
    const QTime time(part("HOURS", 0, current.time().hour()), part("MINUTES", 0, current.time().minute()));
    const QDateTime start(date, time);
    if (start.isValid())
        startTimeEdit->setDateTime(start);
}
