#include "panels/TSettings.h"

#include "modbus/ModbusClient.h"
#include "model/DeviceText.h"
#include "model/DeviceTime.h"
#include "model/DurableFile.h"
#include "model/ModelCodes.h"
#include "model/PatientTraits.h"
#include "model/RegisterMap.h"
#include "model/SystemClock.h"
#include "panels/SpinBoxSelection.h"
#include "panels/TManufactureSettingsWidget.h"
#include "panels/TViolationsProfileTree.h"
#include "panels/TimeOffsetSpinBox.h"
#include "session/LoggerSession.h"
#include "session/SettingsFile.h"
#include "session/SettingsRules.h"
#include "ui/Dialogs.h"
#include "ui/OutputRefusal.h"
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
constexpr qint64 maxTemplateBytes = 1 << 20;
const QString dateTimeFormat = QStringLiteral("dd.MM.yyyy hh:mm");
constexpr int editorHeight = 42; // 12 pt text inside the fields' 10-pixel border images

// The computer's wall clock, as a date-time editor shows it.
QDateTime LocalNow()
{
    const QDateTime now = SystemClock::Now();
    return DeviceDateTime(now.date(), QTime(now.time().hour(), now.time().minute()));
}

// The editors hold logger wall-clock times, in the spec DeviceDateTime gives
// them (set before the range: a later spec change would shift the bounds).
QDateTimeEdit *DateTimeEdit(QWidget *parent, const char *name)
{
    auto *edit = new QDateTimeEdit(parent);
    edit->setObjectName(name);
    edit->setDisplayFormat(dateTimeFormat);
    edit->setTimeSpec(DeviceTimeSpec);
    edit->setDateTimeRange(DeviceDateTime(QDate(DeviceYearFirst, 1, 1), QTime(0, 0)),
                           DeviceDateTime(QDate(DeviceYearLast, 12, 31), QTime(23, 59)));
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

QSpinBox *SpinBox(QWidget *parent, const char *name, SettingsRules::Limits limits)
{
    auto *spin = new QSpinBox(parent);
    spin->setObjectName(name);
    spin->setRange(limits.minimum, limits.maximum);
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

TSettings::TSettings(LoggerSession *session, const QStringList *storeModes, QWidget *parent)
    : QWidget(parent), session(session), storeModes(storeModes)
{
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
    profileTree = new TViolationsProfileTree(record().profile.range, &session->State(), this);
    profileTree->setObjectName("profileTree");
    factoryPanel = new TManufactureSettingsWidget(session, this);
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
    connect(session, &LoggerSession::SettingsRead, this, &TSettings::OnSettingsRead);
    connect(session, &LoggerSession::SettingsWritten, this, &TSettings::OnSettingsWritten);
    connect(session, &LoggerSession::RestartWaited, this, &TSettings::OnRestartWaited);
    connect(session, &LoggerSession::SettingsFileWritten, this, &TSettings::OnSettingsFileWritten);
    connect(session, &LoggerSession::BusyChanged, this, [this](bool busy) {
        for (QWidget *group : qAsConst(linkButtons))
            group->setEnabled(!busy);
    });
}

TSettings::~TSettings() = default;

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
    companyEdit = LineEdit(commonPage, "companyEdit", SettingsRules::OwnerTextLength);
    productEdit = LineEdit(commonPage, "productEdit", SettingsRules::OwnerTextLength);
    personEdit = LineEdit(commonPage, "personEdit", SettingsRules::OwnerTextLength);
    periodSpin = SpinBox(commonPage, "periodSpin", SettingsRules::PeriodMinutes);
    delaySpin = SpinBox(commonPage, "delaySpin", SettingsRules::StartDelayMinutes);
    startByButtonCheck = new QCheckBox(commonPage);
    startByButtonCheck->setObjectName("startByButtonCheck");
    startByButtonCheck->setStyleSheet(SwitchIndicatorStyle);
    startTimeEdit = DateTimeEdit(commonPage, "startTimeEdit");
    linesPerPageSpin = SpinBox(commonPage, "linesPerPageSpin", SettingsRules::LinesPerPage);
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
    timeUpSpin = SpinBox(alarmPage, "timeUpSpin", SettingsRules::AlarmDurationMinutes);
    alarmLowSpin = ThresholdSpin(alarmPage, "alarmLowSpin");
    timeDownSpin = SpinBox(alarmPage, "timeDownSpin", SettingsRules::AlarmDurationMinutes);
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
    patientNameEdit = LineEdit(patientPage, "patientNameEdit", SettingsRules::PatientTextLength);
    sexCheck = new QCheckBox(patientPage);
    sexCheck->setObjectName("sexCheck");
    sexCheck->setStyleSheet(GenderIndicatorStyle);
    ageSpin = SpinBox(patientPage, "ageSpin", {0, PatientMaxAge});
    bloodCombo = ComboBox(patientPage, "bloodCombo");
    bloodCombo->addItems(bloodGroups);
    rhesusCombo = ComboBox(patientPage, "rhesusCombo");
    rhesusCombo->addItems(rhesusList);
    intoleranceEdit = LineEdit(patientPage, "intoleranceEdit", SettingsRules::PatientTextLength);
    admissionEdit = DateTimeEdit(patientPage, "admissionEdit");
    diagnosisEdit = LineEdit(patientPage, "diagnosisEdit", SettingsRules::PatientTextLength);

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

    // The buttons that talk to the logger wait, greyed, while the link is busy.
    auto *readAndSave = new QWidget;
    auto *left = new QVBoxLayout(readAndSave);
    left->setContentsMargins(0, 0, 0, 0);
    left->addWidget(readButton);
    left->addWidget(saveButton);
    auto *storage = new QWidget;
    auto *middle = new QVBoxLayout(storage);
    middle->setContentsMargins(0, 0, 0, 0);
    middle->addWidget(storageButton);
    linkButtons = {readAndSave, storage};
    auto *right = new QVBoxLayout;
    right->addWidget(loadTemplateButton);
    right->addWidget(saveTemplateButton);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(readAndSave);
    buttons->addStretch(1);
    buttons->addWidget(storage, 0, Qt::AlignCenter);
    buttons->addStretch(1);
    buttons->addLayout(right);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(formScroll, 1);
    layout->addLayout(buttons);
}

// --- model -------------------------------------------------------------------------

quint32 TSettings::Model() const
{
    return session->State().model;
}

bool TSettings::ServiceMode() const
{
    return session->ServiceMode();
}

TSettings::Record &TSettings::record()
{
    return edited;
}

bool TSettings::IsNfcDevice() const
{
    return IsModelIn(Model(), NfcDevicesMask);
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

    const bool extended = session->State().options & OptionExtendedRange;
    const SettingsRules::Limits thresholds = SettingsRules::ThresholdRange(session->State());
    alarmHighLabel->setText(extended ? tr("Верхний порог сигнализации (-40..+120 °C)")
                                     : tr("Верхний порог сигнализации (-25..+55 °C)"));
    alarmLowLabel->setText(extended ? tr("Нижний порог сигнализации (-40..+120 °C)")
                                    : tr("Нижний порог сигнализации (-25..+55 °C)"));
    for (QDoubleSpinBox *spin : {alarmHighSpin, alarmLowSpin})
        spin->setRange(thresholds.minimum, thresholds.maximum);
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

QWidget *TSettings::PageWidget(SettingsRules::Page page) const
{
    switch (page) {
    case SettingsRules::Page::Common:
        return commonPage;
    case SettingsRules::Page::Alarm:
        return alarmPage;
    case SettingsRules::Page::Profile:
        return profileTree;
    case SettingsRules::Page::Patient:
        return patientPage;
    case SettingsRules::Page::Factory:
        break;
    }
    return factoryPanel;
}

void TSettings::ShowSettings()
{
    showingReadError = false;
    edited = session->Settings();
    pages->clear();
    for (SettingsRules::Page page : SettingsRules::PagesFor(Model(), ServiceMode()))
        pages->addTab(PageWidget(page), PageTitle(PageWidget(page)));
    pages->show();
    statusText->hide();
    if (ServiceMode()) {
        factoryPanel->ShowFactory();
        writable = true;
        SetWriteEnable();
        EnableEditing(true);
        storageButton->setEnabled(true);
        return;
    }

    // A saved file is shown as a USB volume's ARCHIVE.BIN: read-only, whatever logger wrote it.
    const bool savedFile = !session->Storage().FilePath.isEmpty();
    readButton->setVisible(!IsModelIn(Model(), UsbModelsMask) && !savedFile);
    const bool hasStoreMode = record().StoreMode(Model()) != nullptr;
    storeModeLabel->setVisible(hasStoreMode);
    storeModeCombo->setVisible(hasStoreMode);
    writable = SettingsRules::Writable(session->State(), session->Storage());

    if (Model() == ModelThermometer) {
        ShowPatient();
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
    const int storeMode = record().StoreMode(Model()) ? *record().StoreMode(Model()) : 0;
    if (IsModelIn(Model(), AlarmModelsMask)) {
        alarmHighSpin->setValue(record().alarm.alarmHigh);
        timeUpSpin->setValue(record().alarm.timeUp);
        alarmLowSpin->setValue(record().alarm.alarmLow);
        timeDownSpin->setValue(record().alarm.timeDown);
        storeModeCombo->setCurrentIndex(storeMode);
    } else if (IsModelIn(Model(), ProfileModelsMask)) {
        profileTree->ShowRanges();
        storeModeCombo->setCurrentIndex(storeMode);
    }
}

void TSettings::ShowCommonValues()
{
    companyEdit->setText(FromDeviceText(record().company));
    productEdit->setText(FromDeviceText(record().product));
    personEdit->setText(FromDeviceText(record().person));
    periodSpin->setValue(record().period);
    delaySpin->setValue(record().delay);
    startByButtonCheck->setChecked(record().startByButton != 0);
    // A zeroed record holds no start time: offer the current one, not the previous logger's.
    const QDateTime start =
        DeviceDateTime(QDate(record().startYear + 2000, record().startMonth, record().startDay),
                       QTime(record().startHour, record().startMinute));
    startTimeEdit->setDateTime(start.isValid() ? start : LocalNow());
    startTimeEdit->setEnabled(!startByButtonCheck->isChecked());
    linesPerPageSpin->setValue(record().linesPerPage);
    timeZoneBox->ShowOffset(
        SettingsRules::TimeZoneMinutes(writable, record(), SystemClock::Now().offsetFromUtc() / 60));
}

void TSettings::ShowPatient()
{
    patientNameEdit->setText(FromDeviceText(record().patient.patientName));
    const PatientTraits traits = UnpackPatientTraits(record().patient);
    sexCheck->setChecked(traits.female);
    ageSpin->setValue(traits.age);
    bloodCombo->setCurrentIndex(traits.bloodGroup);
    rhesusCombo->setCurrentIndex(traits.rhesusNegative ? 1 : 0);
    intoleranceEdit->setText(FromDeviceText(record().patient.intolerance));
    admissionEdit->setDateTime(DeviceTimeToDateTime(record().patient.admission));
    diagnosisEdit->setText(FromDeviceText(record().patient.diagnosis));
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
        record().alarm.alarmHigh = float(alarmHighSpin->value());
        record().alarm.alarmLow = float(alarmLowSpin->value());
        record().alarm.timeUp = timeUpSpin->value();
        record().alarm.timeDown = timeDownSpin->value();
    } else if (IsModelIn(Model(), ProfileModelsMask)) {
        profileTree->ApplyRanges();
    }
    if (qint32 *storeMode = record().StoreMode(Model()))
        *storeMode = qMax(0, storeModeCombo->currentIndex());

    if (Model() == ModelThermometer) {
        ToDeviceText(patientNameEdit->text(), record().patient.patientName);
        ToDeviceText(intoleranceEdit->text(), record().patient.intolerance);
        ToDeviceText(diagnosisEdit->text(), record().patient.diagnosis);
        PatientTraits traits;
        traits.female = sexCheck->isChecked();
        traits.age = ageSpin->value();
        traits.bloodGroup = bloodCombo->currentIndex();
        traits.rhesusNegative = rhesusCombo->currentIndex() == 1;
        PackPatientTraits(traits, record().patient);
        DateTimeToDeviceTime(admissionEdit->dateTime(), record().patient.admission);
        return;
    }
    if (!IsModelIn(Model(), ArchiveModelsMask))
        return;
    ToDeviceText(companyEdit->text(), record().company);
    ToDeviceText(productEdit->text(), record().product);
    ToDeviceText(personEdit->text(), record().person);
    record().period = periodSpin->value();
    record().delay = delaySpin->value();
    record().startByButton = startByButtonCheck->isChecked() ? 1 : 0;
    const QDateTime start = startTimeEdit->dateTime();
    record().startDay = start.date().day();
    record().startMonth = start.date().month();
    record().startYear = start.date().year() - 2000;
    record().startHour = start.time().hour();
    record().startMinute = start.time().minute();
    record().linesPerPage = linesPerPageSpin->value();
    record().utcHours = timeZoneBox->hours();
    record().utcMinutes = quint32(timeZoneBox->minutes());
}

// --- NFC ------------------------------------------------------------------------------

bool TSettings::ReadFromNfc()
{
    if (session->Busy()) {
        Dialogs::Warning(this, tr("Остановите загрузку архива и повторите операцию"));
        return false;
    }
    if (!ServiceMode()) {
        SetOperationText(tr("ЧТЕНИЕ ДАННЫХ ..."));
        readButton->setEnabled(false);
        saveButton->setEnabled(false);
        writable = false;
        EnableEditing(true);
    }
    session->ReadSettings();
    return true;
}

void TSettings::OnSettingsRead(uint32_t error)
{
    lastError = error;
    readButton->setEnabled(true);
    if (error == 0)
        ShowSettings();
    else
        ShowReadError();
    // After a save the logger's settings are shown, not read again by hand.
    if (readBackAfterRestart) {
        readBackAfterRestart = false;
        readButton->setEnabled(false);
    }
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

void TSettings::WriteNfc(quint32 command)
{
    if (session->Busy()) {
        Dialogs::Warning(this, tr("Остановите загрузку архива/статистики и повторите операцию"));
        return;
    }
    if (command == RegisterMap::CommandStorageMode) {
        session->SendStorageCommand();
    } else if (ServiceMode()) {
        readBackAfterRestart = true;
        session->WriteFactory(factoryPanel->Edited());
    } else if (!RegisterMap::SettingsArea(Model())) {
        Dialogs::Warning(this, tr("Модель прибора не поддерживается"));
    } else {
        readBackAfterRestart = true;
        ApplyEditor();
        SetOperationText(tr("ЗАПИСЬ ДАННЫХ ..."));
        readButton->setEnabled(false);
        saveButton->setEnabled(false);
        storageButton->setEnabled(false);
        writable = false;
        session->WriteSettings(record());
    }
}

void TSettings::OnSettingsWritten(const WriteOutcome &outcome)
{
    lastError = outcome.error;
    if (outcome.clockTried && outcome.clockError != 0)
        Dialogs::Warning(this, tr("Ошибка сихронизации времени, попробуйте ещё раз:\n") +
                                   ModbusClient::ErrorText(outcome.clockError));
    if (outcome.alreadyConfigured)
        Dialogs::Warning(this, tr("Метка уже конфигурирована.\nОперация выполняется однократно."));
    // A refused write says why above; a tag that could not be opened shows in the read that follows.
    if (!outcome.alreadyConfigured && !outcome.portFailed) {
        ShowWriteResult();
        if (Model() != ModelThermometer)
            RestartAfterWriting();
    }
    readButton->setEnabled(false);
}

void TSettings::OnRestartWaited()
{
    if (readBackAfterRestart)
        ReadFromNfc();
}

void TSettings::ShowWriteResult()
{
    if (lastError != 0) {
        Dialogs::Warning(this, tr("Ошибка записи настроек:\n") + ModbusClient::ErrorText(lastError));
        return;
    }
    Dialogs::Information(this, tr("Настройки успешно записаны\n"));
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
    if (IsNfcDevice())
        WriteNfc(0);
    else
        WriteSettingsFile(0);
    readButton->setEnabled(false);
}

void TSettings::OnStorageButtonClicked()
{
    if (IsNfcDevice())
        WriteNfc(RegisterMap::CommandStorageMode);
    else
        WriteSettingsFile(RegisterMap::CommandStorageMode);
    readButton->setEnabled(false);
}

// --- USB ----------------------------------------------------------------------------------

void TSettings::WriteSettingsFile(quint32 command)
{
    QByteArray content;
    if (command == RegisterMap::CommandStorageMode) {
        content = SettingsFile::StorageCommand();
    } else if (ServiceMode()) {
        content = SettingsFile::FileBytes(factoryPanel->StorageEntries());
    } else if (IsModelIn(Model(), UsbModelsMask)) {
        ApplyEditor();
        content = SettingsFile::FileBytes(SettingsFile::SettingsEntries(record(), Model()));
    } else {
        Dialogs::Warning(this, tr("Модель прибора не поддерживается"));
        return;
    }
    // The file is written and synced on the session's worker; the buttons wait for its answer.
    if (!session->WriteSettingsFile(content))
        return;
    saveButton->setEnabled(false);
    storageButton->setEnabled(false);
}

void TSettings::OnSettingsFileWritten(bool written, const QString &path)
{
    if (!written) {
        Dialogs::Critical(this, tr("Ошибка"),
                          tr("Ошибка при открытии файла '%1'").arg(QDir::toNativeSeparators(path)));
        saveButton->setEnabled(writable);
        storageButton->setEnabled(writable);
        return;
    }
    Dialogs::Information(this, tr("Файла настроек '%1' сохранён.\nЧтобы применить настройки, необходимо "
                                  "отключить прибор от ПК.")
                                   .arg(QDir::toNativeSeparators(path)));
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
    const QString refusal = TOutputRefusal::Text(path, protectedFiles ? protectedFiles() : QStringList());
    if (!refusal.isEmpty()) {
        Dialogs::Critical(this, QCoreApplication::applicationName(), refusal);
        return;
    }
    ApplyEditor();
    const QByteArray bytes =
        SettingsFile::TemplateBytes(modelName, SettingsFile::SettingsEntries(record(), Model()));
    QString reason;
    if (!DurableFile::Write(path, bytes, DurableFile::NoSync, &reason))
        Dialogs::Critical(this, QCoreApplication::applicationName(),
                          tr("Ошибка записи в файл: %1").arg(reason));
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
    const SettingsRules::TemplateSettings read = SettingsRules::ReadTemplate(
        values, session->State(), storeModeCombo->count(), startTimeEdit->dateTime());
    const std::pair<const std::optional<QString> &, QLineEdit *> texts[] = {
        {read.company, companyEdit}, {read.product, productEdit}, {read.person, personEdit}};
    for (const auto &[text, edit] : texts)
        if (text)
            edit->setText(*text);
    SetFromTemplate(periodSpin, read.period);
    SetFromTemplate(delaySpin, read.delay);
    SetFromTemplate(linesPerPageSpin, read.linesPerPage);
    if (read.startByButton)
        startByButtonCheck->setChecked(*read.startByButton);
    if (read.storeMode)
        storeModeCombo->setCurrentIndex(*read.storeMode);
    SetFromTemplate(alarmHighSpin, read.alarmHigh);
    SetFromTemplate(alarmLowSpin, read.alarmLow);
    SetFromTemplate(timeUpSpin, read.timeUp);
    SetFromTemplate(timeDownSpin, read.timeDown);
    for (int i = 0; i < ProfileRangeCount; ++i) {
        TViolationsTreeWidgetItems *entry = profileTree->Entry(i);
        const SettingsRules::TemplateRange &range = read.ranges[i];
        if (range.threshold)
            entry->SetThreshold(*range.threshold);
        if (range.duration)
            entry->SetDuration(*range.duration);
        if (range.once)
            entry->SetOnce(*range.once);
        if (range.above)
            entry->SetAbove(*range.above);
    }
    if (read.start)
        startTimeEdit->setDateTime(*read.start);
}
