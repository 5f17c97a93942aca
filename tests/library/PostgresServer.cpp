/*
 * Runs a private PostgreSQL cluster for the life of one object. Start creates the cluster with
 * initdb and launches it with pg_ctl, and only after it has returned true do Uri and Psql lead to
 * a live server. Uri names the socket folder and the port that Start settled on, and Psql hands
 * that URI to the client. The destructor stops the server first; the folder is deleted afterwards,
 * with the member that owns it.
 */
#include "PostgresServer.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>

#include <pwd.h>
#include <unistd.h>

namespace {
const QString BinDir = QStringLiteral("/usr/lib/postgresql/15/bin/");
const QString SuperUser = QStringLiteral("vialto_test");

// Output receives stdout and stderr together, trimmed, or the program's name and QProcess's error
// when it could not start or ran past 120 seconds. A crash counts as failure whatever the exit
// code.
bool Run(const QString &program, const QStringList &arguments, QString &output)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    const bool finished = process.waitForFinished(120000);
    output = QString::fromLocal8Bit(process.readAll()).trimmed();
    if (!finished)
        output = program + QStringLiteral(": ") + process.errorString();
    return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}
} // namespace

PostgresServer::PostgresServer(bool durable) : durable(durable) {}

PostgresServer::~PostgresServer()
{
    QString ignored;
    // Immediate mode skips the shutdown checkpoint, as the data is thrown away anyway; -w waits
    // until the server is gone.
    if (running)
        RunAsOwner(BinDir + "pg_ctl", {"-D", dir.filePath("data"), "-m", "immediate", "-w", "stop"}, ignored);
}

bool PostgresServer::RunAsOwner(const QString &program, const QStringList &arguments, QString &output) const
{
    if (geteuid() != 0)
        return Run(program, arguments, output);
    return Run(QStringLiteral("runuser"), QStringList{"-u", "nobody", "--", program} + arguments, output);
}

bool PostgresServer::Start(QString &why)
{
    if (!QFileInfo(BinDir + "initdb").isExecutable() || !QFileInfo(BinDir + "pg_ctl").isExecutable()) {
        why = QStringLiteral("PostgreSQL 15 is not installed (package postgresql)");
        return false;
    }
    if (!dir.isValid()) {
        why = QStringLiteral("no temporary folder");
        return false;
    }
    // QTemporaryDir makes the folder accessible to its owner only, so nobody must own it before
    // initdb can create data inside.
    if (geteuid() == 0) {
        const passwd *nobody = getpwnam("nobody");
        if (!nobody ||
            chown(QFile::encodeName(dir.path()).constData(), nobody->pw_uid, nobody->pw_gid) != 0) {
            why = QStringLiteral("the temporary folder cannot be given to the user nobody");
            return false;
        }
    }
    QString output;
    if (!RunAsOwner(BinDir + "initdb",
                    {"-D", dir.filePath("data"), "-A", "trust", "-U", SuperUser, "-E", "UTF8", "--no-sync"},
                    output)) {
        why = QStringLiteral("initdb failed: ") + output.right(300);
        return false;
    }
    // Each round draws another port from 20000 to 59999 and reuses the cluster initdb made; the
    // last round's output becomes the reason.
    for (int attempt = 0; attempt < 5 && !running; ++attempt) {
        port = int(QRandomGenerator::global()->bounded(20000, 60000));
        // The port is also part of the socket file's name, so Uri needs it even without TCP.
        const QString options = QStringLiteral("-k %1 -p %2 -c listen_addresses= -c fsync=%3")
                                    .arg(dir.path())
                                    .arg(port)
                                    .arg(durable ? "on" : "off");
        running = RunAsOwner(
            BinDir + "pg_ctl",
            {"-D", dir.filePath("data"), "-l", dir.filePath("log"), "-o", options, "-w", "start"}, output);
    }
    if (!running)
        why = QStringLiteral("pg_ctl start failed: ") + output.right(300);
    return running;
}

QString PostgresServer::Uri() const
{
    return QStringLiteral("postgresql:///postgres?host=%1&port=%2&user=%3")
        .arg(dir.path())
        .arg(port)
        .arg(SuperUser);
}

bool PostgresServer::Psql(const QString &sql, QString &output) const
{
    return Run(QStringLiteral("psql"), {Uri(), "-X", "-q", "-t", "-A", "-v", "ON_ERROR_STOP=1", "-c", sql},
               output);
}
