#pragma once

// The single top-level window: shows how a logger is connected in its title,
// drives every refresh with its 500 ms poll, enables the device workspace only
// while a logger is connected and switches the interface language.

#include "modbus/ModbusClient.h"
#include "nfc/NTAG_I2C_API.h"
#include "nfc/tagHandler.h"

#include <QByteArray>
#include <QMainWindow>

#include <memory>

class ModbusClientNfc;
class QDragEnterEvent;
class QDropEvent;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QTimer;
class QTranslator;
class QVBoxLayout;
class TaskbarButton;
class TaskbarProgress;
class VialtoWidgets;

class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    void SetConnected(bool connected, bool force);
    void Retranslate();

    // A system locale whose name has "ru" in it keeps the Russian interface.
    static bool IsRussianLocale(const QString &localeName);
    // The one catalogue of the program, shared by every window.
    static QTranslator &Translator();

    // The detector, for tests that hand it volumes or watch its state.
    tagHandler *Detector() const { return detector.get(); }

    // Shows a saved SETTINGS.BIN or ARCHIVE.BIN as if its USB logger were
    // attached, read-only, until it is closed or a logger arrives. A bad file
    // gets its reason in a message box and changes nothing; false then.
    bool OpenLoggerFile(const QString &path);
    void CloseLoggerFile();
    QString OpenedFile() const { return Storage.FilePath; }
    VialtoWidgets *Workspace() const { return workspace; }

public slots:
    void tag_OnTagEvent(NTAG_I2C_API &api);
    void tag_OnTagRemovedEvent(NTAG_I2C_API &api);
    void tag_OnTagEvent(tagHandler::StorageInfoStruct &storageInfo);
    void tag_OnTagRemovedEvent(tagHandler::StorageInfoStruct &storageInfo);
    void OnReaderConnection(QString readerName);
    void OnVialtoStatePoll(bool force = false);
    void LanguageSelect_OnClick();

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void placeOnScreen();
    void buildLayout();
    QString titlePrefix() const;
    QString storageTitle() const;
    void warnAccessRefused();
    bool fileOpen() const { return !Storage.FilePath.isEmpty(); }

    tagHandler::StorageInfoStruct Storage;
    QByteArray SavedGeometry;
    NTAG_I2C_API tag;
    std::unique_ptr<tagHandler> detector;
    std::unique_ptr<ModbusClientNfc> client;
    std::unique_ptr<ModbusClient::TDevice> link;
    QVBoxLayout *mainLayout;
    QWidget *centralWidget;
    QLabel *productLabel;
    QLabel *logoLabel;
    TaskbarButton *taskbarButton;
    TaskbarProgress *taskbarProgress;
    VialtoWidgets *workspace;
    QPushButton *exitButton;
    QPushButton *languageButton;
    QPushButton *closeFileButton;
    QTimer *pollTimer;
    bool accessRefusalShown = false;
};
