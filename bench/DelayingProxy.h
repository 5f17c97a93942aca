#pragma once

// A PostgreSQL server as a distant one looks: a local socket in a folder of its
// own that forwards every byte to the real server's socket and back, each way
// after a delay, so that a round trip takes twice the delay. Runs on a thread
// of its own, so that its forwarding never counts against the window measured.

#include <QString>
#include <QThread>

class DelayingProxy
{
public:
    // serverFolder and port: where the real server's socket is (".s.PGSQL.<port>").
    DelayingProxy(const QString &serverFolder, int port, int delayMs);
    ~DelayingProxy();
    DelayingProxy(const DelayingProxy &) = delete;
    DelayingProxy &operator=(const DelayingProxy &) = delete;

    // False with the reason when the proxy's socket cannot be opened.
    bool Start(QString &why);
    // The folder of the proxy's socket, for the host of a libpq URI.
    QString Folder() const { return folder; }

private:
    QString serverSocket;
    QString folder;
    QString socketName;
    int delayMs;
    QThread thread;
};
