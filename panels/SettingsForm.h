#pragma once

// The settings form of the "НАСТРОЙКИ" tab: the pages a logger model has
// (common values, alarm, temperature profile, patient, or the factory page
// in service mode), their rows with the labels and limits of
// session/SettingsRules, and the edited copy of the session's record they
// fill. It writes nothing: the settings page sends the copy.

#include "model/VialtoDataStruct.h"
#include "session/SettingsFile.h"
#include "session/SettingsRules.h"

#include <QMap>
#include <QStringList>
#include <QWidget>

class LoggerSession;
class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QDoubleSpinBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTabWidget;
class TManufactureSettingsWidget;
class TViolationsProfileTree;
class TimeOffsetSpinBox;

class SettingsForm : public QWidget
{
    Q_OBJECT
public:
    using Record = VialtoDataStruct::SettingsStruct::TSettings;

    SettingsForm(const LoggerSession *session, const QStringList *storeModes, QWidget *parent = nullptr);
    ~SettingsForm() override;

    void Retranslate();
    // The model's pages with the session's record (the factory image in
    // service mode); edits start from a copy of it. writable: the time zone
    // shows the computer's, which a write will store.
    void ShowSettings(bool writable);
    void EnableEditing(bool enabled);
    // The required texts are filled; an empty one is marked.
    bool CheckRequired();
    // The session's record with the editors' values.
    Record Edited();
    TManufactureSettings EditedFactory() const;
    SettingsFile::Entries FactoryEntries() const;
    // Template values go to the editors, each kept within its editor's range.
    void ApplyTemplate(const QMap<QString, QString> &values);

signals:
    // A required text was edited: whether the record may be written changes.
    void RequiredEdited();

private slots:
    void OnStartByButtonCheckedChange(int state);

private:
    void BuildCommonPage();
    void BuildAlarmPage();
    void BuildPatientPage();
    QLabel *AddRow(QGridLayout *rows, QWidget *editor);
    static QGridLayout *PageRows(QWidget *page);
    static void FinishPage(QGridLayout *rows);
    QString PageTitle(QWidget *page) const;
    QWidget *PageWidget(SettingsRules::Page page) const;
    quint32 Model() const;
    bool ServiceMode() const;
    void ShowCommonValues(bool writable);
    void ShowModelValues();
    void ShowPatient();

    const LoggerSession *session;
    const QStringList *storeModes;
    // The record being edited: the session's, copied when it is shown.
    Record edited{};
    QStringList bloodGroups;
    QStringList rhesusList;

    QTabWidget *pages;
    QWidget *commonPage;
    QWidget *alarmPage;
    QWidget *patientPage;
    TViolationsProfileTree *profileTree;
    TManufactureSettingsWidget *factoryPanel;

    // Common page.
    QLineEdit *companyEdit;
    QLineEdit *productEdit;
    QLineEdit *personEdit;
    QSpinBox *periodSpin;
    QSpinBox *delaySpin;
    QCheckBox *startByButtonCheck;
    QDateTimeEdit *startTimeEdit;
    QSpinBox *linesPerPageSpin;
    TimeOffsetSpinBox *timeZoneBox;
    QComboBox *storeModeCombo;
    QLabel *companyLabel, *productLabel, *personLabel, *periodLabel, *delayLabel, *startByButtonLabel,
        *startTimeLabel, *linesPerPageLabel, *timeZoneLabel, *storeModeLabel;

    // Alarm page.
    QDoubleSpinBox *alarmHighSpin;
    QSpinBox *timeUpSpin;
    QDoubleSpinBox *alarmLowSpin;
    QSpinBox *timeDownSpin;
    QLabel *alarmHighLabel, *timeUpLabel, *alarmLowLabel, *timeDownLabel;

    // Patient page.
    QLineEdit *patientNameEdit;
    QCheckBox *sexCheck;
    QSpinBox *ageSpin;
    QComboBox *bloodCombo;
    QComboBox *rhesusCombo;
    QLineEdit *intoleranceEdit;
    QDateTimeEdit *admissionEdit;
    QLineEdit *diagnosisEdit;
    QLabel *patientNameLabel, *sexLabel, *ageLabel, *bloodLabel, *rhesusLabel, *intoleranceLabel,
        *admissionLabel, *diagnosisLabel;
};
