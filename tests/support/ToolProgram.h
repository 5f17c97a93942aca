#pragma once

// Header only: runs a built program of the suite (or a tool beside it) as a user
// would, and the files its tests read and write.

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace ToolProgram {

struct Outcome
{
    int exitCode = -1; // -1: it did not end normally within a minute
    QString out;
    QString err;
};

// What the started process says until it ends; one still running after
// timeout ms (a FIFO read by mistake holds a program for ever) is killed.
inline Outcome Collect(QProcess &process, int timeout = 60000)
{
    Outcome outcome;
    if (!process.waitForFinished(timeout)) {
        process.kill();
        process.waitForFinished();
        return outcome;
    }
    if (process.exitStatus() == QProcess::NormalExit)
        outcome.exitCode = process.exitCode();
    outcome.out = QString::fromUtf8(process.readAllStandardOutput());
    outcome.err = QString::fromUtf8(process.readAllStandardError());
    return outcome;
}

// configHome: the XDG configuration folder the program reads its deployment
// file from; empty: the caller's. input goes to its standard input.
inline Outcome Run(const QString &program, const QStringList &arguments, const QString &configHome = {},
                   const QByteArray &input = {})
{
    QProcess process;
    if (!configHome.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_CONFIG_HOME", configHome);
        process.setProcessEnvironment(environment);
    }
    process.start(program, arguments);
    process.write(input);
    process.closeWriteChannel();
    return Collect(process);
}

inline QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace ToolProgram
