#pragma once

// The settings editor: the "НАСТРОЙКИ" tab of the device workspace (the
// "ТЕРМОМЕТР" tab of the thermometer). Shows the session's settings record,
// lets the user edit a copy of it while the logger may still be configured
// (the session keeps the record as read: reports show what the logger holds),
// and has the copy written: over NFC by the session (register writes after a clock
// synchronisation), or for a USB logger as SETTINGS.TXT on its volume, which
// the logger applies once unplugged. Also keeps the editable values as
// template files, sends the storage-mode command, and in service mode shows
// the factory page instead of the settings.

#include "model/VialtoDataStruct.h"
#include "session/SettingsRules.h"

#include <QMap>
#include <QStringList>
#include <QWidget>

#include <functional>

struct WriteOutcome;
class LoggerSession;
class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QDoubleSpinBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class TManufactureSettingsWidget;
class TViolationsProfileTree;
class TimeOffsetSpinBox;

class TSettings : public QWidget
{
    Q_OBJECT
public:
    using Record = VialtoDataStruct::SettingsStruct::TSettings;

    TSettings(LoggerSession *session, const QStringList *storeModes, QWidget *parent = nullptr);
    ~TSettings() override;

    void ShowSettings();
    void ShowReadError();
    void Retranslate();

    uint32_t LastError() const { return lastError; }

public slots:
    // Asks the session for the logger's image over NFC; the pages show it when it
    // arrives. False (with a warning) while a download holds the link.
    bool ReadFromNfc();
    void OnStartByButtonCheckedChange(int state);
    void SetWriteEnable();
    // The files a saved template may not replace (the library's, the logger file shown).
    void SetProtectedFiles(std::function<QStringList()> files) { protectedFiles = std::move(files); }

private slots:
    void OnReadButtonClicked();
    void OnSaveButtonClicked();
    void OnStorageButtonClicked();
    void SaveTemplate();
    void LoadTemplate();

private:
    void BuildCommonPage();
    void BuildAlarmPage();
    void BuildPatientPage();
    void BuildButtons();
    void BuildLayout();
    QLabel *AddRow(QGridLayout *rows, QWidget *editor);
    static QGridLayout *PageRows(QWidget *page);
    static void FinishPage(QGridLayout *rows);
    QString PageTitle(QWidget *page) const;
    QWidget *PageWidget(SettingsRules::Page page) const;

    quint32 Model() const;
    bool ServiceMode() const;
    bool IsNfcDevice() const;
    Record &record();

    void ShowCommonValues();
    void ShowModelValues();
    void ShowPatient();
    void ApplyEditor();
    void ApplyTemplate(const QMap<QString, QString> &values);
    void SetOperationText(const QString &text);
    void EnableEditing(bool enabled);
    void RestartAfterWriting();
    void ShowWriteResult();
    void OnSettingsRead(uint32_t error);
    void OnSettingsWritten(const WriteOutcome &outcome);
    void OnRestartWaited();

    void WriteNfc(quint32 command);
    void WriteSettingsFile(quint32 command);
    void OnSettingsFileWritten(bool written, const QString &path);
    QString TemplateDirectory() const;

    LoggerSession *session;
    const QStringList *storeModes;

    // The record being edited: the session's, copied when it is shown.
    Record edited{};
    bool writable = false;
    bool showingReadError = false;
    // After a write the logger restarts; a settings or factory write is read back after it.
    bool readBackAfterRestart = false;
    uint32_t lastError = 0;
    QStringList modelNames;
    QStringList bloodGroups;
    QStringList rhesusList;
    QString templateDirectory;

    QTabWidget *pages;
    QWidget *commonPage;
    QWidget *alarmPage;
    QWidget *patientPage;
    TViolationsProfileTree *profileTree;
    TManufactureSettingsWidget *factoryPanel;
    QLabel *statusText;
    QPushButton *readButton;
    QPushButton *saveButton;
    QPushButton *storageButton;
    QPushButton *loadTemplateButton;
    QPushButton *saveTemplateButton;
    QList<QWidget *> linkButtons;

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
    std::function<QStringList()> protectedFiles;
};
