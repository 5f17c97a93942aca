/*
 * Shows a logger's settings record in Qt editors and gathers the editors' values back into a copy
 * of that record. The constructor builds every page once, Retranslate supplies the texts, the
 * threshold ranges and the store modes, and ShowSettings copies the session's record into edited,
 * puts the model's pages in the tabs and fills them. Edited goes the other way, with the same
 * model checks, and returns the copy, so the session's own record is not touched. Retranslate has
 * to run before ShowSettings, since thresholds and store modes can be shown only once their ranges
 * and items exist. In service mode the factory panel takes over and keeps its own edits.
 */
#include "panels/SettingsForm.h"

#include "model/DeviceText.h"
#include "model/DeviceTime.h"
#include "model/ModelCodes.h"
#include "model/PatientTraits.h"
#include "model/SystemClock.h"
#include "panels/SpinBoxSelection.h"
#include "panels/TManufactureSettingsWidget.h"
#include "panels/TViolationsProfileTree.h"
#include "panels/TimeOffsetSpinBox.h"
#include "session/LoggerSession.h"
#include "ui/Styles.h"
#include "ui/TabPages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace VialtoDataStruct;

namespace {
const QString dateTimeFormat = QStringLiteral("dd.MM.yyyy hh:mm");
constexpr int editorHeight = 42; // 12 pt text inside the fields' 10-pixel border images

// The computer's wall clock, as a date-time editor shows it.
QDateTime LocalNow()
{
    // Seconds are dropped because the editors show whole minutes: 14:05:37 becomes 14:05.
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
    // The editor clamps a date outside these bounds. The last bound is 23:59 so that the whole of
    // the last day can be chosen.
    edit->setDateTimeRange(DeviceDateTime(QDate(DeviceYearFirst, 1, 1), QTime(0, 0)),
                           DeviceDateTime(QDate(DeviceYearLast, 12, 31), QTime(23, 59)));
    edit->setStyleSheet(FieldStyle + SpinButtonsStyle);
    return edit;
}

// The length limit holds for setText too: a longer text from a record or a template is cut at
// maxLength, not refused.
QLineEdit *LineEdit(QWidget *parent, const char *name, int maxLength)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setMaxLength(maxLength);
    edit->setStyleSheet(FieldStyle);
    return edit;
}

// The range is set before any value arrives. QSpinBox clamps in setValue, so a number outside the
// limits is shown, and later read back, as the nearest limit.
QSpinBox *SpinBox(QWidget *parent, const char *name, SettingsRules::Limits limits)
{
    auto *spin = new QSpinBox(parent);
    spin->setObjectName(name);
    spin->setRange(limits.minimum, limits.maximum);
    spin->setStyleSheet(FieldStyle + SpinButtonsStyle);
    return spin;
}

// No range is set here because it depends on the logger; Retranslate sets it. Until then Qt's
// default minimum of 0 applies, and a threshold of -5 would turn into 0.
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

QWidget *Page(QWidget *parent, const char *name)
{
    auto *page = new QWidget(parent);
    page->setObjectName(name);
    return page;
}

// A limit as the labels write it: "+55", "-25", "0".
QString SignedNumber(int value)
{
    return value > 0 ? QStringLiteral("+%1").arg(value) : QString::number(value);
}

// An empty optional means there is no usable value for this editor, which then keeps what it
// shows. The two overloads serve the whole-number and the one-decimal editors.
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

// Both pointers are kept, not copied, so the session and the list of store modes must outlive the
// form. The labels, the store modes and the choice of tabs are still missing when this returns;
// Retranslate and ShowSettings bring them.
SettingsForm::SettingsForm(const LoggerSession *session, const QStringList *storeModes, QWidget *parent)
    : QWidget(parent), session(session), storeModes(storeModes)
{
    // The position in each list is the value exchanged with PatientTraits: blood group 0 is "0(I)"
    // and 3 is "AB(IV)", rhesus index 1 is negative. Reordering the lists would change the meaning
    // of stored records.
    bloodGroups = QStringList{"0(I)", "A(II)", "B(III)", "AB(IV)"};
    rhesusList = QStringList{"Rh+", "Rh-"};

    pages = new QTabWidget(this);
    pages->setObjectName("pages");
    pages->setStyleSheet(TabBarStyle.arg(14).arg(160).arg(20).arg(220));
    pages->setIconSize(QSize(32, 32));
    BuildCommonPage();
    BuildAlarmPage();
    BuildPatientPage();
    // The tree works on the ranges inside edited, and its ShowRanges and ApplyRanges take no
    // record. edited must therefore stay the same object and be assigned in place. The tree also
    // keeps to the session's state by address.
    profileTree = new TViolationsProfileTree(edited.profile.range, &session->State(), this);
    profileTree->setObjectName("profileTree");
    factoryPanel = new TManufactureSettingsWidget(session, this);
    factoryPanel->setObjectName("factoryPanel");
    AdoptPages(pages, {commonPage, alarmPage, patientPage, profileTree, factoryPanel});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pages);
}

// The widgets are children of the form or of its pages, so the QWidget base deletes them. The
// form's own members, edited among them, are destroyed before that, so a child's destructor must
// not use the record.
SettingsForm::~SettingsForm() = default;

// Asked of the session at each call, not remembered. If the model changes, ShowSettings must run
// before Edited, or one model's editors would be read into another model's fields.
quint32 SettingsForm::Model() const
{
    return session->State().model;
}

bool SettingsForm::ServiceMode() const
{
    return session->ServiceMode();
}

// Factory values live in the panel, not in edited, so Edited does not include them.
TManufactureSettings SettingsForm::EditedFactory() const
{
    return factoryPanel->Edited();
}

SettingsFile::Entries SettingsForm::FactoryEntries() const
{
    return factoryPanel->StorageEntries();
}

// --- building --------------------------------------------------------------------

// A row of a page: the label, right-aligned, left of its editor. The owner
// texts are long, so their labels stand above a field of the page's width.
QLabel *SettingsForm::AddRow(QGridLayout *rows, QWidget *editor)
{
    // The layout's parent widget is the page, because PageRows creates the layout on it. The page
    // thus owns the label.
    auto *label = new QLabel(rows->parentWidget());
    label->setStyleSheet(LabelStyle);
    editor->setMinimumHeight(editorHeight);
    // Read once, before the label is added, because adding it raises the count. Qt counts one row
    // in an empty grid, so the first label goes to row 1 and a text editor under it to row 2; the
    // next AddRow then starts at row 3.
    const int row = rows->rowCount();
    if (qobject_cast<QLineEdit *>(editor)) {
        rows->addWidget(label, row, 0, 1, 2);
        rows->addWidget(editor, row + 1, 0, 1, 2);
    } else {
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        rows->addWidget(label, row, 0);
        // Left alignment keeps the editor at its own width; without it the editor would fill the
        // stretching column.
        rows->addWidget(editor, row, 1, Qt::AlignLeft);
    }
    return label;
}

QGridLayout *SettingsForm::PageRows(QWidget *page)
{
    // Constructing the layout with the page installs it there. Column 1 takes the spare width, so
    // the label column stays as narrow as its texts.
    auto *rows = new QGridLayout(page);
    rows->setColumnStretch(1, 1);
    return rows;
}

void SettingsForm::FinishPage(QGridLayout *rows)
{
    // The empty row after the last one takes the spare height and keeps the others together at the
    // top. Call this after the last AddRow: a row added later would land below the gap.
    rows->setRowStretch(rows->rowCount(), 1);
}

// The editors are created in the order of their rows, as on the other pages, because Qt's default
// Tab order follows creation. Keep both orders alike when adding a row.
void SettingsForm::BuildCommonPage()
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
    // The offset is displayed, not typed in. Qt keeps a widget disabled in its own right when its
    // parent is enabled, so EnableEditing does not open this one.
    timeZoneBox->setEnabled(false);
    // Left empty here: the items are translated texts, which Retranslate fills in.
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
    // The signal also comes when code changes the box, as ShowCommonValues and ApplyTemplate do.
    // Both therefore set the start time after the check box.
    connect(startByButtonCheck, &QCheckBox::stateChanged, this, &SettingsForm::OnStartByButtonCheckedChange);
    for (QLineEdit *edit : {companyEdit, productEdit, personEdit})
        connect(edit, &QLineEdit::textChanged, this, &SettingsForm::RequiredEdited);
}

// Each threshold is followed by its own duration in minutes, where 0 turns that check off, as the
// label tells the user.
void SettingsForm::BuildAlarmPage()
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
    // The element type is spelled out because the list mixes two spin box classes, from which the
    // compiler cannot deduce a common base.
    for (QAbstractSpinBox *spin :
         std::initializer_list<QAbstractSpinBox *>{alarmHighSpin, timeUpSpin, alarmLowSpin, timeDownSpin})
        DeselectTextOnChange(spin);
}

void SettingsForm::BuildPatientPage()
{
    patientPage = Page(this, "patientPage");
    QGridLayout *rows = PageRows(patientPage);
    patientNameEdit = LineEdit(patientPage, "patientNameEdit", SettingsRules::PatientTextLength);
    sexCheck = new QCheckBox(patientPage);
    sexCheck->setObjectName("sexCheck");
    sexCheck->setStyleSheet(GenderIndicatorStyle);
    ageSpin = SpinBox(patientPage, "ageSpin", {0, PatientMaxAge});
    bloodCombo = ComboBox(patientPage, "bloodCombo");
    // Filled once: these notations are not translated, so Retranslate leaves both lists and their
    // selection alone.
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
    // The name is the one text a thermometer requires, so the other patient texts do not announce
    // their edits.
    connect(patientNameEdit, &QLineEdit::textChanged, this, &SettingsForm::RequiredEdited);
}

// --- texts ---------------------------------------------------------------------------

QString SettingsForm::PageTitle(QWidget *page) const
{
    if (page == commonPage)
        return tr("ОБЩИЕ");
    if (page == alarmPage)
        return tr("СИГНАЛИЗАТОР");
    if (page == profileTree)
        return tr("ТЕМП.ПРОФИЛЬ");
    if (page == patientPage)
        return tr("ПАЦИЕНТ");
    // Reached for the factory panel, the one page not compared above. A new page needs its own
    // test, or it would get this title.
    return tr("ЗАВОДСКИЕ");
}

QWidget *SettingsForm::PageWidget(SettingsRules::Page page) const
{
    // There is no default case, so a compiler can warn when a new page is not handled. The factory
    // page leaves the switch and shares the final return.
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

// Call again after a language change and whenever the session's state may give other threshold
// limits. The owner's list of store modes must already be in the new language, since it is read
// here.
void SettingsForm::Retranslate()
{
    factoryPanel->Retranslate();
    profileTree->Retranslate();
    // The limits in the labels are the editors' own (session/SettingsRules).
    const SettingsRules::Limits thresholds = SettingsRules::ThresholdRange(session->State());
    const QString low = SignedNumber(thresholds.minimum), high = SignedNumber(thresholds.maximum);
    alarmHighLabel->setText(tr("Верхний порог сигнализации (%1..%2 °C)").arg(low, high));
    alarmLowLabel->setText(tr("Нижний порог сигнализации (%1..%2 °C)").arg(low, high));
    // Narrowing a range also clamps the value already shown, so the thresholds need to be shown
    // again after a change of limits.
    for (QDoubleSpinBox *spin : {alarmHighSpin, alarmLowSpin})
        spin->setRange(thresholds.minimum, thresholds.maximum);
    const QString duration =
        tr("Длительность до нарушения (1..%1мин, 0-выкл)").arg(SettingsRules::AlarmDurationMinutes.maximum);
    timeUpLabel->setText(duration);
    timeDownLabel->setText(duration);

    const int length = SettingsRules::OwnerTextLength;
    companyLabel->setText(tr("Наименование организации (от 1 до %1 символов)").arg(length));
    productLabel->setText(tr("Наименование продукции (от 1 до %1 символов)").arg(length));
    personLabel->setText(tr("ФИО ответственного (от 1 до %1 символов)").arg(length));
    periodLabel->setText(tr("Период измерения (%1..%2мин)")
                             .arg(SettingsRules::PeriodMinutes.minimum)
                             .arg(SettingsRules::PeriodMinutes.maximum));
    delayLabel->setText(tr("Время задержки старта (%1..%2мин)")
                            .arg(SettingsRules::StartDelayMinutes.minimum)
                            .arg(SettingsRules::StartDelayMinutes.maximum));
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

    // Clearing loses the selection and refilling selects the first item, so the index is saved and
    // restored: with mode 2 chosen it goes 2, -1, 0 and back to 2. At the first call it is -1 and
    // stays so.
    const int storeMode = storeModeCombo->currentIndex();
    storeModeCombo->clear();
    storeModeCombo->addItems(*storeModes);
    storeModeCombo->setCurrentIndex(storeMode);
    // Only the pages now in the tabs are renamed; ShowSettings titles the others when it adds
    // them.
    for (int i = 0; i < pages->count(); ++i)
        pages->setTabText(i, PageTitle(pages->widget(i)));
}

// --- record -> pages -------------------------------------------------------------

void SettingsForm::ShowSettings(bool writable)
{
    // Starts afresh: values edited but not yet taken through Edited are lost.
    edited = session->Settings();
    // QTabWidget::clear removes the pages without deleting them, so the same widgets can be added
    // again for the next model.
    pages->clear();
    for (SettingsRules::Page page : SettingsRules::PagesFor(Model(), ServiceMode()))
        pages->addTab(PageWidget(page), PageTitle(PageWidget(page)));
    // The factory page is the only one to fill here. The other editors keep whatever they held
    // before.
    if (ServiceMode()) {
        factoryPanel->ShowFactory();
        return;
    }
    // StoreMode gives null for a model whose record has no such field; the row is then hidden with
    // its label.
    const bool hasStoreMode = edited.StoreMode(Model()) != nullptr;
    storeModeLabel->setVisible(hasStoreMode);
    storeModeCombo->setVisible(hasStoreMode);
    // A thermometer has neither the alarm or profile values nor the common ones, so the patient
    // page completes it.
    if (Model() == ModelThermometer) {
        ShowPatient();
        return;
    }
    ShowModelValues();
    if (IsModelIn(Model(), ArchiveModelsMask))
        ShowCommonValues(writable);
}

void SettingsForm::ShowModelValues()
{
    // The 0 stands in for models without the field, so that the pointer is not followed when null.
    const int storeMode = edited.StoreMode(Model()) ? *edited.StoreMode(Model()) : 0;
    // Alarm is tested before profile here and in Edited. The two must agree, so that the values
    // shown are the ones read back.
    if (IsModelIn(Model(), AlarmModelsMask)) {
        alarmHighSpin->setValue(edited.alarm.alarmHigh);
        timeUpSpin->setValue(edited.alarm.timeUp);
        alarmLowSpin->setValue(edited.alarm.alarmLow);
        timeDownSpin->setValue(edited.alarm.timeDown);
        storeModeCombo->setCurrentIndex(storeMode);
    } else if (IsModelIn(Model(), ProfileModelsMask)) {
        profileTree->ShowRanges();
        storeModeCombo->setCurrentIndex(storeMode);
    }
}

void SettingsForm::ShowPatient()
{
    patientNameEdit->setText(FromDeviceText(edited.patient.patientName));
    const PatientTraits traits = UnpackPatientTraits(edited.patient);
    sexCheck->setChecked(traits.female);
    ageSpin->setValue(traits.age);
    bloodCombo->setCurrentIndex(traits.bloodGroup);
    rhesusCombo->setCurrentIndex(traits.rhesusNegative ? 1 : 0);
    intoleranceEdit->setText(FromDeviceText(edited.patient.intolerance));
    admissionEdit->setDateTime(DeviceTimeToDateTime(edited.patient.admission));
    diagnosisEdit->setText(FromDeviceText(edited.patient.diagnosis));
}

// A start by button makes the time irrelevant, so its editor is locked. Going back to a start by
// time offers the present minute instead of a time that may have passed. Qt sends the signal only
// when the state really changes.
void SettingsForm::OnStartByButtonCheckedChange(int checkState)
{
    const bool byTime = checkState == Qt::Unchecked;
    startTimeEdit->setEnabled(byTime);
    if (byTime)
        startTimeEdit->setDateTime(LocalNow());
}

void SettingsForm::ShowCommonValues(bool writable)
{
    companyEdit->setText(FromDeviceText(edited.company));
    productEdit->setText(FromDeviceText(edited.product));
    personEdit->setText(FromDeviceText(edited.person));
    periodSpin->setValue(edited.period);
    delaySpin->setValue(edited.delay);
    // Must come before the start time: if this unchecks the box, the slot puts the current time
    // into the editor, and the record's time has to overwrite it.
    startByButtonCheck->setChecked(edited.startByButton != 0);
    // A zeroed record holds no start time: offer the current one, not the previous logger's.
    const QDateTime start = DeviceDateTime(QDate(edited.startYear + 2000, edited.startMonth, edited.startDay),
                                           QTime(edited.startHour, edited.startMinute));
    // The record stores the year as an offset from 2000, so 24 is 2024. All zeros give year 2000,
    // month 0, day 0, which is no valid date, and the current time is offered.
    startTimeEdit->setDateTime(start.isValid() ? start : LocalNow());
    // Set here as well because the slot does not run when the check box already had the record's
    // state.
    startTimeEdit->setEnabled(!startByButtonCheck->isChecked());
    linesPerPageSpin->setValue(edited.linesPerPage);
    // Qt gives the offset in seconds and the box works in minutes: UTC+3 is 10800 seconds, or 180
    // minutes.
    timeZoneBox->ShowOffset(
        SettingsRules::TimeZoneMinutes(writable, edited, SystemClock::Now().offsetFromUtc() / 60));
}

void SettingsForm::EnableEditing(bool enabled)
{
    // Disabling a page disables its editors with it. The factory panel is not in the list, so this
    // call does not affect it.
    for (QWidget *widget : {commonPage, alarmPage, patientPage, static_cast<QWidget *>(profileTree)})
        widget->setEnabled(enabled);
}

bool SettingsForm::CheckRequired()
{
    if (ServiceMode())
        return true;
    // The list stays empty for a model that is neither an archive model nor a thermometer, and the
    // check then passes.
    QList<QLineEdit *> required;
    if (IsModelIn(Model(), ArchiveModelsMask))
        required = {companyEdit, productEdit, personEdit};
    else if (Model() == ModelThermometer)
        required = {patientNameEdit};
    bool filled = true;
    // The loop does not stop at the first empty text, so all of them are marked in one pass, and
    // filled ones lose an earlier mark. A text of spaces counts as filled.
    for (QLineEdit *edit : qAsConst(required)) {
        const bool empty = edit->text().isEmpty();
        edit->setStyleSheet(empty ? FieldAlertStyle : FieldStyle);
        filled = filled && !empty;
    }
    return filled;
}

// --- pages -> record -------------------------------------------------------------

SettingsForm::Record SettingsForm::Edited()
{
    // Only the fields this model's pages show are overwritten; the rest keep the values copied by
    // ShowSettings, which must have run first.
    if (IsModelIn(Model(), AlarmModelsMask)) {
        edited.alarm.alarmHigh = float(alarmHighSpin->value());
        edited.alarm.alarmLow = float(alarmLowSpin->value());
        edited.alarm.timeUp = timeUpSpin->value();
        edited.alarm.timeDown = timeDownSpin->value();
    } else if (IsModelIn(Model(), ProfileModelsMask)) {
        // Writes the tree's values into the ranges of edited, which is why nothing is returned or
        // assigned here.
        profileTree->ApplyRanges();
    }
    // With nothing selected the combo box reports -1, which is stored as mode 0.
    if (qint32 *storeMode = edited.StoreMode(Model()))
        *storeMode = qMax(0, storeModeCombo->currentIndex());

    if (Model() == ModelThermometer) {
        ToDeviceText(patientNameEdit->text(), edited.patient.patientName);
        ToDeviceText(intoleranceEdit->text(), edited.patient.intolerance);
        ToDeviceText(diagnosisEdit->text(), edited.patient.diagnosis);
        PatientTraits traits;
        traits.female = sexCheck->isChecked();
        traits.age = ageSpin->value();
        traits.bloodGroup = bloodCombo->currentIndex();
        traits.rhesusNegative = rhesusCombo->currentIndex() == 1;
        PackPatientTraits(traits, edited.patient);
        DateTimeToDeviceTime(admissionEdit->dateTime(), edited.patient.admission);
        // Returns before the common fields, whose editors were not filled for a thermometer.
        return edited;
    }
    if (!IsModelIn(Model(), ArchiveModelsMask))
        return edited;
    ToDeviceText(companyEdit->text(), edited.company);
    ToDeviceText(productEdit->text(), edited.product);
    ToDeviceText(personEdit->text(), edited.person);
    edited.period = periodSpin->value();
    edited.delay = delaySpin->value();
    edited.startByButton = startByButtonCheck->isChecked() ? 1 : 0;
    // Stored even when the logger starts by button; startByButton tells which of the two applies.
    const QDateTime start = startTimeEdit->dateTime();
    edited.startDay = start.date().day();
    edited.startMonth = start.date().month();
    // The reverse of ShowCommonValues: 2024 is stored as 24.
    edited.startYear = start.date().year() - 2000;
    edited.startHour = start.time().hour();
    edited.startMinute = start.time().minute();
    edited.linesPerPage = linesPerPageSpin->value();
    // The user cannot edit the box, so this stores the offset ShowCommonValues chose: the
    // computer's if the form was shown as writable.
    edited.utcHours = timeZoneBox->hours();
    edited.utcMinutes = quint32(timeZoneBox->minutes());
    return edited;
}

// Template values go to the editors, not to the record; each is kept within its
// editor's range, and a value that is not a number leaves its editor as it was.
void SettingsForm::ApplyTemplate(const QMap<QString, QString> &values)
{
    // The template is read in full before any editor changes, so the start time passed in is the
    // one shown before the check box below can replace it.
    const SettingsRules::TemplateSettings read = SettingsRules::ReadTemplate(
        values, session->State(), storeModeCombo->count(), startTimeEdit->dateTime());
    // The pairs refer to the optionals inside read without copying them, so read must live as long
    // as this table.
    const std::pair<const std::optional<QString> &, QLineEdit *> texts[] = {
        {read.company, companyEdit}, {read.product, productEdit}, {read.person, personEdit}};
    // A text missing from the template leaves its editor alone. Each change made here also emits
    // RequiredEdited, as typing would.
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
    // The ranges are filled whatever the model is; Edited takes them only for a profile model. The
    // four parts are independent, so a template may change a threshold and leave its duration as
    // it was.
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
    // Comes last on purpose: unchecking the start by button above puts the current time into this
    // editor, which would otherwise replace the template's.
    if (read.start)
        startTimeEdit->setDateTime(*read.start);
}
