#pragma once

// The settings page: the "НАСТРОЙКИ" tab of the device workspace (the
// "ТЕРМОМЕТР" tab of the thermometer). Its form (panels/SettingsForm) shows
// the session's settings record and keeps the user's edited copy while the
// logger may still be configured (the session keeps the record as read:
// reports show what the logger holds); the page has the copy written: over
// NFC by the session (register writes after a clock synchronisation), or for
// a USB logger as SETTINGS.TXT on its volume, which the logger applies once
// unplugged. Also keeps the editable values as template files, sends the
// storage-mode command, and in service mode writes the factory image.

#include "model/VialtoDataStruct.h"

#include <QStringList>
#include <QWidget>

#include <functional>

struct WriteOutcome;
class LoggerSession;
class QLabel;
class QPushButton;
class SettingsForm;

class TSettings : public QWidget
{
    Q_OBJECT
public:
    TSettings(LoggerSession *session, const QStringList *storeModes, QWidget *parent = nullptr);
    ~TSettings() override;

    void ShowSettings();
    void ShowReadError();
    void Retranslate();

    uint32_t LastError() const { return lastError; }
    // The writes and reads of a series are not this page's: it neither answers nor shows them.
    void HoldBack(bool held) { heldBack = held; }

signals:
    // CONFIGURE A SERIES: the editor's values for the model, which the series starts from.
    void SeriesRequested(const VialtoDataStruct::SettingsStruct::TSettings &edited, quint32 model);

public slots:
    // Asks the session for the logger's image over NFC; the pages show it when it
    // arrives. False (with a warning) while a download holds the link.
    bool ReadFromNfc();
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
    void BuildButtons();
    void BuildLayout();

    quint32 Model() const;
    bool ServiceMode() const;
    bool IsNfcDevice() const;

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

    bool writable = false;
    bool heldBack = false;
    bool showingReadError = false;
    // After a write the logger restarts; a settings or factory write is read back after it.
    bool readBackAfterRestart = false;
    uint32_t lastError = 0;
    QStringList modelNames;
    QString templateDirectory;

    SettingsForm *form;
    QLabel *statusText;
    QPushButton *readButton;
    QPushButton *saveButton;
    QPushButton *storageButton;
    QPushButton *loadTemplateButton;
    QPushButton *saveTemplateButton;
    QPushButton *seriesButton;
    QList<QWidget *> linkButtons;
    std::function<QStringList()> protectedFiles;
};
