#pragma once

// The single top-level window: shows how a logger is connected in its title,
// refreshes an NFC logger's state with its 500 ms poll while one is on the
// reader, enables the device workspace only while a logger is connected and
// switches the interface language. The link thread does every exchange and
// the detection; the window hears of them through queued signals.

#include "app/LibraryRecorder.h"
#include "link/LoggerLink.h"
#include "model/LoggerFile.h"
#include "model/LoggerStorageInfo.h"

#include <QByteArray>
#include <QMainWindow>

#include <memory>

namespace Library {
struct DownloadSummary;
}

class HistoryPage;
class LibraryPage;
class LoggerSession;
class QStackedWidget;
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
    explicit MainWindow(QWidget *parent = nullptr,
                        LoggerLink::Threading threading = LoggerLink::Threading::OwnThread);
    ~MainWindow() override;

    void SetConnected(bool connected, bool force);
    void Retranslate();

    // A system locale whose name has "ru" in it keeps the Russian interface.
    static bool IsRussianLocale(const QString &localeName);
    // The one catalogue of the program, shared by every window.
    static QTranslator &Translator();
    // Qt's own texts in Russian (qttranslations5-l10n), installed while the window speaks Russian.
    static QTranslator &QtTranslator();

    // The detector, for tests that hand it volumes or watch its state (a window whose link runs on
    // the caller's thread only).
    tagHandler *Detector() const { return link->Worker()->Detector(); }
    LoggerLink *Link() const { return link.get(); }

    // Shows a saved SETTINGS.BIN or ARCHIVE.BIN as if its USB logger were
    // attached, read-only, until it is closed or a logger arrives; the file is
    // read on the session's worker and LoggerFileOpenEnded tells how it went.
    // A bad file gets its reason in a message box and changes nothing. False
    // (nothing asked) while another file is being opened.
    bool OpenLoggerFile(const QString &path);
    // Shows a download of the logger library the same way, once the library thread has read it.
    void OpenLibraryDownload(qint64 id);
    LibraryRecorder *Recorder() const { return recorder; }
    void CloseLoggerFile();
    QString OpenedFile() const;
    VialtoWidgets *Workspace() const { return workspace; }

public slots:
    // atStart: the logger was on the reader when the program started; an open file stays.
    void tag_OnTagEvent(bool atStart = false);
    void tag_OnTagRemovedEvent();
    void tag_OnTagEvent(const LoggerStorageInfo &storageInfo, bool atStart = false);
    void tag_OnTagRemovedEvent(const LoggerStorageInfo &storageInfo);
    void OnReaderConnection(const QString &readerName);
    void OnVialtoStatePoll(bool force = false);
    void LanguageSelect_OnClick();
    void UseLanguage(bool english);

signals:
    void LoggerFileOpenEnded(bool opened);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void placeOnScreen();
    void buildLayout();
    void holdPaintForATick();
    QString titlePrefix() const;
    QString storageTitle() const;
    void warnAccessRefused();
    bool fileOpen() const;
    void onReaderLost();
    // The file the session opened: shown with its CLOSE FILE button, and recorded.
    void fileOpened(const QString &path, qint64 libraryId);
    void onFileOpenEnded(const QString &path, LoggerFileError error, const QString &reason);
    void openStored(qint64 id, const Library::DownloadSummary &summary, const QByteArray &bytes);
    void connectLibrary();
    void sayLibraryStatus();
    void showLibrary(bool shown);
    void showHistory(const QString &serialText);
    void setTagPresent(bool present);
    // CONFIGURE A SERIES: the series' dialog over the window, which holds back while it runs.
    void openSeries(const VialtoDataStruct::SettingsStruct::TSettings &edited, quint32 model);
    void holdForSeries(bool running);

    QByteArray SavedGeometry;
    // The session's connections go before the link's thread ends.
    std::unique_ptr<LoggerLink> link;
    std::unique_ptr<LoggerSession> session;
    // What the detector last reported.
    bool tagPresent = false;
    // A series owns the detector's events and the link; the window only notes what is attached.
    bool seriesRunning = false;
    QString readerName;
    LoggerStorageInfo attachedVolume;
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
    LibraryRecorder *recorder;
    LibraryPage *libraryPage;
    HistoryPage *historyPage;
    QPushButton *libraryButton;
    QLabel *libraryStatus;
    LibraryStatus shownLibraryStatus;
    QStackedWidget *pages;
    // The opened library download's file, as long as it is shown.
    bool accessRefusalShown = false;
};
