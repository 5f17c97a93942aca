// The baseline of the idle benchmark with a logger on the reader: the state
// poll's own exchanges and nothing else. The link's worker, driven directly on
// the main thread, finds the reader and reads the logger's state every
// 500 ms, as the window does, without a window, a session or a link thread.

#include "link/LinkWorker.h"
#include "link/LoggerLink.h"

#include <QCoreApplication>
#include <QTimer>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    LinkWorker worker;
    worker.StartDetection();
    QTimer poll;
    poll.setInterval(LoggerLink::StatePollMs);
    QObject::connect(&poll, &QTimer::timeout, &worker, &LinkWorker::ReadState);
    poll.start();
    return application.exec();
}
