#pragma once

// A QIODevice standing in for a logger link. Like the tag's pass-through
// memory, every write is answered at once: the answer replaces whatever was
// left unread and waits to be read. Answers come from a queue of scripted
// replies, then from an optional responder that sees the written bytes.

#include <QByteArray>
#include <QIODevice>
#include <QList>

#include <functional>

class ScriptedDevice : public QIODevice
{
    Q_OBJECT
public:
    using Responder = std::function<QByteArray(const QByteArray &written)>;

    explicit ScriptedDevice(QObject *parent = nullptr);

    // Answers the next write with `reply` (an empty reply: no answer).
    void QueueReply(const QByteArray &reply);
    // Answers writes once the queue is empty.
    void SetResponder(Responder responder);
    // Accept at most this many bytes of each write (a port that fails part-way); -1: all.
    void SetWriteLimit(qint64 bytes);

    QList<QByteArray> written; // every write, in order

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;

private:
    QList<QByteArray> replies;
    Responder responder;
    QByteArray answer;
    qint64 writeLimit = -1;
};
