/*
 * Relays a PostgreSQL local socket with an added delay in each direction. Start opens the
 * listening socket on the caller's thread, so a failure is returned directly, then hands the
 * server to the proxy's thread. There every client gets its own upstream connection, and both
 * directions go through ForwardLater.
 */
#include "DelayingProxy.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTimer>

namespace {
// Everything that arrives on from goes out on to after delayMs, in order.
void ForwardLater(QLocalSocket *from, QLocalSocket *to, int delayMs)
{
    QObject::connect(from, &QLocalSocket::readyRead, to, [from, to, delayMs] {
        const QByteArray bytes = from->readAll();
        QTimer::singleShot(delayMs, Qt::PreciseTimer, to, [to, bytes] { to->write(bytes); });
    });
    // The close waits as long as the data does, so it doesn't overtake bytes still on their
    // timers.
    QObject::connect(from, &QLocalSocket::disconnected, to, [to, delayMs] {
        QTimer::singleShot(delayMs, Qt::PreciseTimer, to, [to] { to->disconnectFromServer(); });
    });
}

QString TemporaryFolder()
{
    QTemporaryDir dir(QDir::temp().filePath("tevrok-proxy-XXXXXX"));
    // The folder must outlive this local object; the destructor of DelayingProxy removes it.
    dir.setAutoRemove(false);
    return dir.path();
}
} // namespace

DelayingProxy::DelayingProxy(const QString &serverFolder, int port, int delayMs)
    : serverSocket(QDir(serverFolder).filePath(QStringLiteral(".s.PGSQL.%1").arg(port))),
      folder(TemporaryFolder()),
      socketName(QDir(folder).filePath(QStringLiteral(".s.PGSQL.%1").arg(port))), delayMs(delayMs)
{
}

DelayingProxy::~DelayingProxy()
{
    // The thread has to stop before its socket folder is removed.
    thread.quit();
    thread.wait();
    QDir(folder).removeRecursively();
}

bool DelayingProxy::Start(QString &why)
{
    auto *server = new QLocalServer;
    server->setSocketOptions(QLocalServer::WorldAccessOption);
    if (!server->listen(socketName)) {
        why = server->errorString();
        delete server;
        return false;
    }
    server->moveToThread(&thread);
    QObject::connect(&thread, &QThread::finished, server, &QObject::deleteLater);
    // Copies let the handler run on the other thread without touching this object.
    const QString upstream = serverSocket;
    const int delay = delayMs;
    QObject::connect(server, &QLocalServer::newConnection, server, [server, upstream, delay] {
        while (QLocalSocket *client = server->nextPendingConnection()) {
            // As a child of client, the upstream socket is deleted with it.
            auto *peer = new QLocalSocket(client);
            ForwardLater(client, peer, delay);
            ForwardLater(peer, client, delay);
            QObject::connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
            peer->connectToServer(upstream);
        }
    });
    thread.start();
    return true;
}
