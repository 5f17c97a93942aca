/*
 * Drives one of the session's downloads from a single button and shows its state in the ring, the
 * hint and the view. The session is shared with the other TGetArc, so its signals and answers are
 * told apart by which. A click or DownloadSessionPart ends in start, whose GlobalRefresh(true) has
 * to come back as a call of RefreshView, where the page turns to running, filled or empty. onEnded
 * closes the path with the same signal.
 */
#include "data/TGetArc.h"

#include "ui/Dialogs.h"

#include "data/QRoundProgressBar.h"
#include "data/TDataViewWidget.h"
#include "ui/PlatformWindow.h"
#include "ui/Styles.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

QRoundProgressBar *MakeProgressRing(QWidget *parent)
{
    auto *ring = new QRoundProgressBar(parent);
    QPalette p = ring->palette();
    p.setColor(QPalette::Window, QColor(235, 236, 236));
    p.setColor(QPalette::AlternateBase, QColor(235, 236, 236));
    p.setColor(QPalette::Text, QColor(154, 154, 154));
    p.setColor(QPalette::Base, QColor(91, 91, 91));
    p.setColor(QPalette::Shadow, QColor(91, 91, 91));
    ring->setPalette(p);
    ring->setShape(QRoundProgressBar::ShapeRing);
    ring->setZeroAngle(180);
    ring->setLabelDecimals(0);
    ring->setFixedSize(150, 150);
    ring->setGradientStops({{0.0, QColor(83, 147, 195)}, {0.9, QColor(144, 215, 253)}});
    ring->setRange(0, 100);
    ring->setValue(0);
    return ring;
}

TGetArc::TGetArc(LoggerSession *session, LoggerSession::Download which, TaskbarProgress *taskbarProgress,
                 TDataViewWidget *view, QWidget *parent)
    : QWidget(parent), session(session), which(which), downloadButton(new QPushButton(this)),
      ring(MakeProgressRing(this)), taskbarProgress(taskbarProgress), hintLabel(new QLabel(this)), view(view)
{
    downloadButton->setObjectName("downloadButton");
    downloadButton->setStyleSheet(ButtonStyle12);
    ring->setObjectName("downloadRing");
    hintLabel->setObjectName("hintLabel");
    hintLabel->setStyleSheet(TitleTextStyle);

    auto *row = new QHBoxLayout;
    row->addWidget(view, 0);
    row->addSpacerItem(new QSpacerItem(0, 0));
    row->addWidget(ring, 1, Qt::AlignCenter);
    row->addWidget(hintLabel, 1, Qt::AlignCenter);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(row);
    layout->addWidget(downloadButton, 0, Qt::AlignBottom | Qt::AlignHCenter);

    connect(downloadButton, &QPushButton::clicked, this, &TGetArc::OnGetArcButtonClicked);
    // The session also reports the other download's progress, which must not move this ring or the
    // taskbar.
    connect(session, &LoggerSession::DownloadProgress, this, [this](double percent) {
        if (IsRunning())
            showProgress(percent);
    });
    connect(session, &LoggerSession::DownloadEnded, this, &TGetArc::onEnded);
    // While the link is busy only the running download's button (its interrupt) stays usable.
    connect(session, &LoggerSession::BusyChanged, this,
            [this](bool busy) { downloadButton->setEnabled(!busy || IsRunning()); });
    view->Clear();
    ring->hide();
    hintLabel->hide();
    downloadButton->hide();
}

TGetArc::~TGetArc() = default;

bool TGetArc::IsRunning() const
{
    return session->Downloading(which);
}

quint32 TGetArc::Quarter() const
{
    return session->DownloadQuarter(which);
}

// While the download runs it returns false without looking at the image, so a partly filled one
// isn't shown. Otherwise the view is rebuilt before it appears, and the button offers to continue
// when the session holds an interrupted download.
bool TGetArc::RefreshView(bool nfc_storage)
{
    downloadButton->setVisible(nfc_storage);
    if (IsRunning()) {
        hintLabel->hide();
        ring->show();
        taskbarProgress->show();
        view->hide();
        downloadButton->setText(tr("ПРЕРВАТЬ ЗАГРУЗКУ"));
        return false;
    }
    bool shown = false;
    const VialtoDataStruct::ArcStruct &image = session->Image(which);
    if (image.count > 0) {
        shown = view->ShowSession(*session, which);
        view->show();
        hintLabel->hide();
        taskbarProgress->hide();
    } else {
        view->hide();
        hintLabel->setText(tr("Загрузите данные"));
        hintLabel->show();
    }
    ring->hide();
    downloadButton->setText(session->DownloadInterrupted(which) ? tr("ПРОДОЛЖИТЬ ЗАГРУЗКУ")
                                                                : tr("ЗАГРУЗКА ДАННЫХ"));
    return shown;
}

void TGetArc::Reset()
{
    view->Clear();
    downloadButton->hide();
}

void TGetArc::warnBusy()
{
    Dialogs::Warning(this, tr("Остановите загрузку архива/статистики и повторите операцию"));
}

void TGetArc::OnGetArcButtonClicked()
{
    // Asked before Busy, so that a click during this download interrupts it and doesn't raise the
    // warning.
    if (IsRunning()) {
        session->InterruptDownload();
        return;
    }
    if (session->Busy()) {
        warnBusy();
        return;
    }
    // A download to be continued keeps its view and button; a new one starts from an empty view,
    // and RefreshView shows the button again once it runs.
    if (!session->DownloadInterrupted(which)) {
        view->Clear();
        downloadButton->hide();
    }
    start(session->StartDownload(which));
}

// The result tells only that the link was free, not that StartSessionPart began.
bool TGetArc::DownloadSessionPart(quint32 firstQuarter, quint32 lastQuarter, quint32 part)
{
    if (session->Busy()) {
        warnBusy();
        return false;
    }
    view->Clear();
    downloadButton->hide();
    start(session->StartSessionPart(firstQuarter, lastQuarter, part));
    return true;
}

void TGetArc::start(bool started)
{
    if (!started)
        return;
    // Shows the session's own percent, as a continued download needn't begin at 0.
    showProgress(session->DownloadPercent());
    emit GlobalRefresh(true);
}

void TGetArc::onEnded(LoggerSession::Download ended, DownloadEnd::Reason reason)
{
    if (ended != which)
        return;
    // Refreshes before the message opens, so the page already shows what was received. Reasons
    // other than Finished and Busy give no message here.
    emit GlobalRefresh(true);
    if (reason == DownloadEnd::Finished) {
        Dialogs::Information(this, tr("Данные получены"));
    } else if (reason == DownloadEnd::Busy) {
        Dialogs::Information(this, tr("Прибор занят. Отключите USB-интерфейс и подключите заново NFC."));
        showProgress(session->DownloadPercent());
    }
}

void TGetArc::showProgress(double percent)
{
    ring->setValue(percent);
    // int() cuts the fraction, so a ring at 42.7 gives the taskbar 42.
    taskbarProgress->setValue(int(ring->value()));
}

void TGetArc::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // EnabledChange comes for enabling as well, hence the isEnabled test. Disabling a parent
    // widget also arrives here and interrupts the download.
    if (event->type() == QEvent::EnabledChange && !isEnabled() && IsRunning())
        session->InterruptDownload();
}
