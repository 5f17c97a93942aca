// The window's side of the logger library: its status line, its pages and
// the stored downloads it opens. The library answers from its own thread.

#include "app/HistoryPage.h"
#include "app/LibraryPage.h"
#include "app/LibraryRecorder.h"
#include "app/MainWindow.h"
#include "app/SeriesDialog.h"
#include "app/VialtoWidgets.h"
#include "data/TGetDataWidgets.h"
#include "model/LoggerFile.h"
#include "panels/TSettings.h"
#include "session/LoggerSession.h"
#include "ui/Dialogs.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>

// Wires the session, the recorder and the pages together. The connections dereference all of them,
// so they must exist before this runs. Slots read fileOpen() and seriesRunning when the signal
// arrives, so a file opened or a series started later changes what is recorded without any
// reconnecting.
void MainWindow::connectLibrary()
{
    connect(session.get(), &LoggerSession::DownloadEnded, this,
            [this](LoggerSession::Download, DownloadEnd::Reason reason) {
                if (reason == DownloadEnd::Finished && !fileOpen())
                    recorder->StoreNfcDownload();
            });
    // A series' writes are recorded as rows of the series.
    connect(session.get(), &LoggerSession::WriteFinished, recorder, [this](const FinishedWrite &write) {
        if (!seriesRunning)
            recorder->RecordWrite(write);
    });
    connect(workspace->Settings(), &TSettings::SeriesRequested, this, &MainWindow::openSeries);
    connect(session.get(), &LoggerSession::VolumeRead, this,
            [this] { recorder->StoreVolume(session->Storage()); });
    workspace->Data()->SetLibrary(recorder);
    // Handed over as a callback, so the list is taken from the data panel at the moment it is
    // asked for.
    workspace->Settings()->SetProtectedFiles([this] { return workspace->Data()->ProtectedFiles(); });
    connect(recorder, &LibraryRecorder::Status, this, [this](const LibraryStatus &status) {
        // Kept as a value rather than as text, so that sayLibraryStatus can word it again without
        // a new report from the recorder.
        shownLibraryStatus = status;
        sayLibraryStatus();
    });
    connect(libraryButton, &QPushButton::toggled, this, &MainWindow::showLibrary);
    connect(libraryPage, &LibraryPage::OpenRequested, this, &MainWindow::OpenLibraryDownload);
    connect(libraryPage, &LibraryPage::HistoryRequested, this, &MainWindow::showHistory);
    connect(historyPage, &HistoryPage::Back, this, [this] { showLibrary(true); });
    historyPage->SetRecorder(recorder);
    connect(historyPage, &HistoryPage::Failed, this, [this](const QString &error) {
        // The list comes back first, so the message box does not stand over a history page that
        // got no values.
        showLibrary(true);
        Dialogs::Critical(this, tr("Ошибка"),
                          tr("Значения прибора не получены из библиотеки: %1").arg(error));
    });
    // Comes last: the Status connection above has to be in place for the state to reach the status
    // line.
    recorder->SayState();
}

void MainWindow::sayLibraryStatus()
{
    const QString text = LibraryRecorder::StatusText(shownLibraryStatus);
    libraryStatus->setText(text);
    libraryStatus->setVisible(!text.isEmpty());
}

// A changed check state emits toggled, which enters this method again with the same value; there
// setChecked changes nothing and the recursion ends. Coming back from the history the button is
// already checked and emits nothing, so the page has to be switched here explicitly.
void MainWindow::showLibrary(bool shown)
{
    libraryButton->setChecked(shown);
    pages->setCurrentWidget(shown ? static_cast<QWidget *>(libraryPage) : workspace);
    if (shown)
        libraryPage->Refresh();
}

void MainWindow::showHistory(const QString &serialText)
{
    historyPage->Load(recorder->Worker(), serialText);
    pages->setCurrentWidget(historyPage);
}

namespace {
// A stored download as the library thread read it.
struct StoredFile
{
    Library::DownloadSummary summary;
    QByteArray bytes;
    QString error;
};
} // namespace

// The first lambda runs on the library's thread and touches only its captured id; the second gets
// the result back in the window.
void MainWindow::OpenLibraryDownload(qint64 id)
{
    recorder->Worker().Ask(
        this,
        [id](const Library::OpenedLibrary &opened) {
            StoredFile stored;
            // Starts with the reason the library did not open; the two reads below replace it with
            // their own when they fail.
            stored.error = opened.problem;
            std::optional<Library::DownloadSummary> summary;
            std::optional<QByteArray> bytes;
            // The bytes are read only after the summary was found. If either read fails,
            // stored.bytes stays null, which the answer below takes as failure.
            if (opened.library && (summary = opened.library->Download(id, stored.error)) &&
                (bytes = opened.library->DownloadBytes(id, stored.error))) {
                stored.summary = *summary;
                stored.bytes = *bytes;
            }
            return stored;
        },
        [this, id](const StoredFile &stored) {
            if (stored.bytes.isNull())
                Dialogs::Critical(this, tr("Ошибка"),
                                  tr("Загрузка из библиотеки не открыта: %1").arg(stored.error));
            else
                openStored(id, stored.summary, stored.bytes);
        });
}

// A serial text of 1234 and a clock of 5 March 2024, 14:07:09 give a name starting
// 1234_05032024_140709_. Every kind other than "settings" gets the archive's file name. On an
// error the method returns before fileOpened, so the library page stays in front.
void MainWindow::openStored(qint64 id, const Library::DownloadSummary &summary, const QByteArray &bytes)
{
    // Named as "SAVE DATA" names a download; a logger's own file keeps its clock as file time.
    const QString name = summary.serialText + '_' +
                         DeviceTimeToDateTime(summary.loggerClock).toString("ddMMyyyy_hhmmss") + '_' +
                         QLatin1String(summary.kind == "settings" ? LoggerFile::SettingsFileName
                                                                  : LoggerFile::ArchiveFileName);
    QString reason;
    if (session->OpenStored(bytes, id, summary.loggerClock, name, reason) != LoggerFileError::None) {
        Dialogs::Critical(this, tr("Ошибка"), tr("Загрузка из библиотеки не открыта: %1").arg(reason));
        return;
    }
    fileOpened(name, id);
    showLibrary(false);
}

void MainWindow::openSeries(const VialtoDataStruct::SettingsStruct::TSettings &edited, quint32 model)
{
    // The attached logger is passed as a callback because it can change while the dialog is open.
    auto *dialog = new SeriesDialog(
        session.get(), recorder, edited, model, [this] { return std::make_pair(tagPresent, attachedVolume); },
        this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->SetProtectedFiles([this] { return workspace->Data()->ProtectedFiles(); });
    connect(dialog, &SeriesDialog::Running, this, &MainWindow::holdForSeries);
    dialog->open();
}

void MainWindow::holdForSeries(bool running)
{
    // Changed before the calls below, so that whatever they set off at the end of a series already
    // sees it as over.
    seriesRunning = running;
    workspace->HoldBack(running);
    if (running) {
        pollTimer->stop();
        return;
    }
    // What the series left attached is shown afresh.
    setTagPresent(tagPresent);
    // A volume serial number of 0 counts as no USB logger; either kind of attachment is enough to
    // be connected.
    SetConnected(tagPresent || attachedVolume.SerialNumber != 0, false);
    OnVialtoStatePoll(true);
}
