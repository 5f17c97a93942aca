/*
 * Builds the report tab and turns the choice of content, sessions and thresholds into a
 * ReportFilter and a TReportChoice. ShowLogger stores the logger's model and store mode, and
 * updateOptions derives from them which radios are enabled and which groups are visible. Changes
 * to the list, the thresholds or a radio other than statistics run through applyFilter, which
 * renews the note, emits FilterChanged and calls updateOptions for the mode read back from the
 * radios. As updateOptions may itself check a radio and set off the same handlers, the filtering
 * flag stops a nested pass. Fixed texts are set in Retranslate, so it has to run before the tab is
 * shown.
 */
#include "data/ReportOptions.h"

#include "data/QRoundProgressBar.h"
#include "data/TGetArc.h"
#include "data/TGetDataWidgets.h"
#include "model/ModelCodes.h"
#include "ui/Styles.h"

#include <QButtonGroup>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace VialtoDataStruct;

namespace {
const QString GroupStyle = QStringLiteral("color: rgb(66,130,175); font: 12pt;");
constexpr int SessionEntryHeight = 45;
constexpr int ListIndicatorOffset = 100;
// Item role that holds the bare session number, so Filter and filterNote needn't parse it out of
// the translated entry text.
constexpr int SessionRole = Qt::UserRole + 1;

QDoubleSpinBox *MakeThreshold(QWidget *parent)
{
    auto *spin = new QDoubleSpinBox(parent);
    spin->setRange(-30, 55);
    spin->setDecimals(1);
    spin->setSingleStep(0.1);
    return spin;
}

QPushButton *MakeButton(QWidget *parent, const char *name)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(name);
    button->setIcon(QIcon(":/images/save_settings.png"));
    button->setIconSize(QSize(35, 35));
    button->setStyleSheet(ButtonStyle12);
    return button;
}
} // namespace

ReportOptions::ReportOptions(QWidget *parent) : QWidget(parent)
{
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
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(optionsScroll, 1);
    layout->addWidget(makeButtons());

    // Connected last, so that building the widgets sets off no applyFilter while members it reads
    // are still unset.
    connectRadios();
    connect(upperThreshold, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            [this] { applyFilter(); });
    connect(lowerThreshold, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            [this] { applyFilter(); });
    connect(sessionList, &QListWidget::itemChanged, this, [this] { applyFilter(); });
}

// The layout makes the group the parent of content, so callers may create content without a parent
// and leave its deletion to Qt.
QGroupBox *ReportOptions::makeGroup(QWidget *content)
{
    auto *group = new QGroupBox(this);
    group->setStyleSheet(GroupStyle);
    auto *layout = new QVBoxLayout(group);
    layout->addWidget(content);
    return group;
}

QWidget *ReportOptions::makeButtons()
{
    auto *buttons = new QWidget(this);
    reportButton = MakeButton(buttons, "reportButton");
    saveDataButton = MakeButton(buttons, "saveDataButton");
    cancelButton = new QPushButton(buttons);
    cancelButton->setObjectName("cancelJobButton");
    cancelButton->setStyleSheet(ButtonStyle12);
    cancelButton->hide();
    ring = MakeProgressRing(buttons);
    ring->setObjectName("jobRing");
    ring->hide();
    auto *layout = new QHBoxLayout(buttons);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch();
    layout->addWidget(reportButton);
    layout->addWidget(saveDataButton);
    layout->addWidget(ring);
    layout->addWidget(cancelButton);
    layout->addStretch();
    connect(reportButton, &QPushButton::clicked, this, &ReportOptions::ReportClicked);
    connect(saveDataButton, &QPushButton::clicked, this, &ReportOptions::SaveDataClicked);
    connect(cancelButton, &QPushButton::clicked, this, &ReportOptions::CancelClicked);
    return buttons;
}

void ReportOptions::connectRadios()
{
    // The options are set first, then the table is asked for all values, and applyFilter comes
    // last to renew the note and announce the hidden sessions.
    const auto showValues = [this](int mode) {
        updateOptions(mode);
        emit AllValuesChosen();
        applyFilter();
    };
    // toggled comes both from the radio that goes off and from the one that goes on; the test for
    // checked makes one choice run one handler. [=] copies showValues, a local that is gone once
    // this method returns.
    connect(valuesRadio, &QRadioButton::toggled, this, [=](bool checked) {
        if (checked)
            showValues(TGetDataWidgets::ModeValues);
    });
    connect(chartRadio, &QRadioButton::toggled, this, [=](bool checked) {
        if (checked)
            showValues(TGetDataWidgets::ModeChart);
    });
    connect(violationsRadio, &QRadioButton::toggled, this, [this](bool checked) {
        if (checked)
            applyFilter();
    });
    connect(statisticsRadio, &QRadioButton::toggled, this, [this](bool checked) {
        if (checked)
            updateOptions(TGetDataWidgets::ModeStatistics);
    });
}

// Session entries aren't touched here; they take the current language when rebuildSessionList next
// makes them.
void ReportOptions::Retranslate()
{
    reportButton->setText(TGetDataWidgets::tr("СФОРМИРОВАТЬ ОТЧЁТ"));
    saveDataButton->setText(TGetDataWidgets::tr("СОХРАНИТЬ ДАННЫЕ"));
    cancelButton->setText(TGetDataWidgets::tr("ОТМЕНИТЬ"));
    contentGroup->setTitle(TGetDataWidgets::tr("ПРИКРЕПИТЕ К ОТЧЁТУ ТОЛЬКО НУЖНЫЕ ВАМ ЗНАЧЕНИЯ"));
    sessionsGroup->setTitle(TGetDataWidgets::tr("ПРИКРЕПИТЬ СЕССИИ"));
    thresholdsGroup->setTitle(TGetDataWidgets::tr("ЗНАЧЕНИЯ ПОРОГОВ"));
    upperLabel->setText(TGetDataWidgets::tr("ВЕРХНИЙ ПОРОГ, °C"));
    lowerLabel->setText(TGetDataWidgets::tr("НИЖНИЙ ПОРОГ, °C"));
    valuesRadio->setText(TGetDataWidgets::tr("СТАТИСТИКА, ГРАФИК, ЗНАЧЕНИЯ"));
    violationsRadio->setText(TGetDataWidgets::tr("СТАТИСТИКА, ГРАФИК, ЗНАЧЕНИЯ С НАРУШЕНИЯМИ"));
    chartRadio->setText(TGetDataWidgets::tr("СТАТИСТИКА, ГРАФИК"));
    statisticsRadio->setText(TGetDataWidgets::tr("СТАТИСТИКА"));
}

// updateOptions first enables what the new logger allows and checks all values if that is
// possible. Without a shown archive it ends there, with an empty note. Otherwise the mode is read
// before the list is rebuilt and applied again after, and applyFilter then announces the filter
// for the new sessions.
void ReportOptions::ShowLogger(quint32 shownModel, qint32 shownStoreMode, bool shown,
                               const QVector<quint32> &sessions)
{
    model = shownModel;
    storeMode = shownStoreMode;
    archiveShown = shown;
    note.clear();
    updateOptions(TGetDataWidgets::ModeValues);
    if (!archiveShown)
        return;
    const int mode = CurrentMode();
    rebuildSessionList(sessions);
    updateOptions(mode);
    applyFilter();
}

// Makes a new, checked entry for each session, so a session unticked before is ticked again after
// this call.
void ReportOptions::rebuildSessionList(const QVector<quint32> &sessions)
{
    // An entry is in the list from its constructor on, so the setters below would emit itemChanged
    // and run applyFilter on a half-built list.
    const QSignalBlocker quiet(sessionList);
    sessionList->clear();
    for (quint32 session : sessions) {
        auto *entry = new QListWidgetItem(TGetDataWidgets::tr("СЕССИЯ") + QStringLiteral(" %1").arg(session),
                                          sessionList);
        entry->setData(SessionRole, session);
        entry->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        entry->setCheckState(Qt::Checked);
        entry->setSizeHint(QSize(entry->sizeHint().width(), SessionEntryHeight));
    }
}

void ReportOptions::check(QRadioButton *radio)
{
    if (radio) {
        radio->setChecked(true);
        return;
    }
    // An exclusive group keeps one button checked; none at all needs it open for a moment.
    radioGroup->setExclusive(false);
    // A radio that goes off emits toggled(false), which the handlers of connectRadios pass over,
    // so this starts no applyFilter.
    for (QAbstractButton *button : radioGroup->buttons())
        button->setChecked(false);
    radioGroup->setExclusive(true);
}

// Reads the mode from the radios, the one place where it is kept. It is not const: with no radio
// checked it checks statisticsRadio, if enabled, and that radio's handler runs updateOptions.
int ReportOptions::CurrentMode()
{
    if (valuesRadio->isChecked())
        return TGetDataWidgets::ModeValues;
    if (chartRadio->isChecked())
        return TGetDataWidgets::ModeChart;
    if (violationsRadio->isChecked())
        return TGetDataWidgets::ModeViolations;
    if (!statisticsRadio->isChecked()) {
        check(nullptr);
        if (statisticsRadio->isEnabled())
            statisticsRadio->setChecked(true);
    }
    return TGetDataWidgets::ModeStatistics;
}

// Enables and shows what the model, the store mode and a shown archive allow, then checks the
// radio for mode or a fallback. For a model outside ArchiveModelsMask it leaves everything as it
// is.
void ReportOptions::updateOptions(int mode)
{
    if (!IsModelIn(model, ArchiveModelsMask))
        return;
    // Models in BaseModelsMask count as storing everything, whatever storeMode holds.
    const qint32 c = IsModelIn(model, BaseModelsMask) ? SettingsStruct::StoreModeAll : storeMode;

    // The thresholds are offered just for base models in violations mode, matching filterNote,
    // which prints them for the same model and choice.
    thresholdsGroup->setVisible(IsModelIn(model, BaseModelsMask) && mode == TGetDataWidgets::ModeViolations &&
                                archiveShown);
    if (archiveShown) {
        sessionsGroup->setVisible(mode != TGetDataWidgets::ModeStatistics &&
                                  mode != TGetDataWidgets::ModeChart && c != SettingsStruct::StoreModeNone);
        valuesRadio->setEnabled(c == SettingsStruct::StoreModeAll);
        chartRadio->setEnabled(valuesRadio->isEnabled());
        // Relies on the numeric order of the store modes: those up to StoreModeViolations allow
        // violations, while all values and the chart need StoreModeAll exactly.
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
    // ModeValues has no fallback: with valuesRadio disabled the check stays where it was. Chart
    // mode shows the fall through: for a shown archive at StoreModeViolations, chartRadio is
    // disabled and violationsRadio enabled, so violationsRadio is checked.
    case TGetDataWidgets::ModeValues:
        if (valuesRadio->isEnabled())
            check(valuesRadio);
        return;
    case TGetDataWidgets::ModeChart:
        if (chartRadio->isEnabled()) {
            check(chartRadio);
            return;
        }
        [[fallthrough]];
    case TGetDataWidgets::ModeViolations:
        if (violationsRadio->isEnabled()) {
            check(violationsRadio);
            return;
        }
        [[fallthrough]];
    case TGetDataWidgets::ModeStatistics:
        check(statisticsRadio->isEnabled() ? statisticsRadio : nullptr);
        return;
    default:
        check(nullptr);
    }
}

// Lists the sessions left out, not those attached, so an empty hiddenSessions hides nothing. The
// thresholds are filled in for any model and mode, even while their group is hidden.
ReportFilter ReportOptions::Filter() const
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

// Joins up to two parts with ';'. With sessions 3 and 5 unticked and violations chosen for a base
// model at 25 and 2, the untranslated text is 'Не отображены сессии: 3 5;', then the violations
// note, then the thresholds padded to five characters, ' 25.0' and '  2.0'. With all sessions
// ticked and another radio chosen it is empty.
QString ReportOptions::filterNote() const
{
    QStringList hidden;
    for (int i = 0; i < sessionList->count(); ++i)
        if (sessionList->item(i)->checkState() != Qt::Checked)
            hidden << sessionList->item(i)->data(SessionRole).toString();
    QString note =
        hidden.isEmpty() ? QString() : TGetDataWidgets::tr("Не отображены сессии: ") + hidden.join(' ');
    if (violationsRadio->isChecked()) {
        if (!note.isEmpty())
            note += ';';
        note += TReportContent::OnlyViolationsNote();
        if (IsModelIn(model, BaseModelsMask))
            note += TGetDataWidgets::tr("(верхний порог: %1, нижний порог: %2)")
                        .arg(upperThreshold->value(), 5, 'f', 1)
                        .arg(lowerThreshold->value(), 5, 'f', 1);
    }
    return note;
}

TReportChoice ReportOptions::Choice()
{
    TReportChoice choice;
    const int mode = CurrentMode();
    // Both flags stay false for all values and for violations; the filter's violationsOnly tells
    // those two apart.
    choice.statisticsOnly = mode == TGetDataWidgets::ModeStatistics;
    choice.chartOnly = mode == TGetDataWidgets::ModeChart;
    choice.filter = Filter();
    choice.note = note;
    return choice;
}

void ReportOptions::applyFilter()
{
    // A radio that updateOptions checks calls back in; the first pass decides.
    if (filtering)
        return;
    filtering = true;
    // In the language of the moment the user chose, as the table showed it then.
    note = filterNote();
    emit FilterChanged(Filter());
    updateOptions(CurrentMode());
    filtering = false;
}

void ReportOptions::OfferSaveData(bool offered)
{
    saveDataButton->setVisible(offered);
}

// The two buttons are disabled but keep their visibility, which for saveDataButton belongs to
// OfferSaveData. The ring goes back to 0 before it appears, so it doesn't open with the last job's
// percent.
void ReportOptions::ShowJob(bool running)
{
    reportButton->setEnabled(!running);
    saveDataButton->setEnabled(!running);
    ring->setValue(0);
    ring->setVisible(running);
    cancelButton->setVisible(running);
}

void ReportOptions::ShowProgress(int percent)
{
    ring->setValue(percent);
}
