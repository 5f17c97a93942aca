#pragma once

// The session opens a file on its worker; tests wait for the answer.

#include "session/LoggerSession.h"

#include <QSignalSpy>

inline LoggerFileError OpenFileAndWait(LoggerSession &session, const QString &path, QString &reason)
{
    QSignalSpy ended(&session, &LoggerSession::FileOpenEnded);
    if (!session.OpenFile(path) || !ended.wait(10000))
        qFatal("the session did not open %s", qPrintable(path));
    reason = ended.at(0).at(2).toString();
    return ended.at(0).at(1).value<LoggerFileError>();
}
