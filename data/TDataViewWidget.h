#pragma once

// What a download needs from a view of a logger image: the archive table
// (ArcView) and the statistics tree (TStatViewTree). The download fills and
// clears its view only through these operations. The reports are made from
// the images themselves (reports/SessionReport.h), not from a view.

#include "model/ArcStruct.h"
#include "session/LoggerSession.h"

#include <QWidget>

class TDataViewWidget : public QWidget
{
    Q_OBJECT
public:
    explicit TDataViewWidget(QWidget *parent) : QWidget(parent) {}

    virtual void Clear() = 0;
    // Rebuilds the view from the image; true when at least one block or session was shown.
    virtual bool ShowArchive(const VialtoDataStruct::ArcStruct &image, quint32 model,
                             quint32 currentSession) = 0;
    // The session's image of this download, and what the session decoded of it.
    virtual bool ShowSession(const LoggerSession &session, LoggerSession::Download which)
    {
        return ShowArchive(session.Image(which), session.State().model, session.State().sessions);
    }
};
