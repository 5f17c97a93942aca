#pragma once

// One download of the logger's block memory over NFC, as the data page shows
// it: its button (download, interrupt, continue), the progress ring, the hint,
// and the view it fills when the download ends. The session runs the download
// on the link thread and keeps the image. The data workspace owns two: the
// statistics (statistics tree) and the archive (archive table), and the
// archive one also downloads one session's part.

#include "session/LoggerSession.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QRoundProgressBar;
class TDataViewWidget;
class TaskbarProgress;

// The ring of the downloads and of the report filter: same look in both places.
QRoundProgressBar *MakeProgressRing(QWidget *parent);

class TGetArc : public QWidget
{
    Q_OBJECT
public:
    TGetArc(LoggerSession *session, LoggerSession::Download which, TaskbarProgress *taskbarProgress,
            TDataViewWidget *view, QWidget *parent = nullptr);
    ~TGetArc() override;

    // Brings button, ring, hint and view up to date; true when the view shows something.
    bool RefreshView(bool nfc_storage);
    // Clears the view and hides the button; the session forgets the image.
    void Reset();
    // Downloads the quarters of one session; false (with the warning) while the link is busy.
    bool DownloadSessionPart(quint32 firstQuarter, quint32 lastQuarter, quint32 session);

    bool IsRunning() const;
    quint32 Quarter() const;
    TDataViewWidget *View() const { return view; }

signals:
    void GlobalRefresh(bool nfc_storage);

public slots:
    void OnGetArcButtonClicked();

protected:
    void changeEvent(QEvent *event) override;

private:
    void start(bool started);
    void showProgress(double percent);
    void onEnded(LoggerSession::Download ended, DownloadEnd::Reason reason);
    void warnBusy();

    LoggerSession *session;
    LoggerSession::Download which;
    QPushButton *downloadButton;
    QRoundProgressBar *ring;
    TaskbarProgress *taskbarProgress;
    QLabel *hintLabel;
    TDataViewWidget *view;
};
