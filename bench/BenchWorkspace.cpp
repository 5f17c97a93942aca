/*
 * Turns the session's asynchronous file load into a blocking call by spinning a local event loop
 * until the load ends.
 */
#include "BenchWorkspace.h"

#include <QEventLoop>

bool BenchWorkspace::LoadUsbArchive(const QString &path)
{
    QEventLoop loop;
    LoggerFileError error = LoggerFileError::None;
    QObject::connect(&session, &LoggerSession::FileOpenEnded, &loop,
                     [&loop, &error](const QString &, LoggerFileError ended) {
                         error = ended;
                         loop.quit();
                     });
    // Without a started load, waiting in the loop could hang.
    if (!session.OpenFile(path))
        return false;
    loop.exec();
    if (error != LoggerFileError::None)
        return false;
    data.OnShow(false);
    return true;
}
