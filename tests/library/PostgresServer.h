#pragma once

// A throw-away PostgreSQL server for one test: initdb and pg_ctl of Debian's
// postgresql package in a temporary folder, listening on a unix socket in
// that folder only, on a random port. initdb refuses to run as root, so
// under root the server belongs to the unprivileged user "nobody".

#include <QString>
#include <QTemporaryDir>

class PostgresServer
{
public:
    // durable: the server syncs its writes (benchmarks); tests run without.
    explicit PostgresServer(bool durable = false);
    ~PostgresServer();
    PostgresServer(const PostgresServer &) = delete;
    PostgresServer &operator=(const PostgresServer &) = delete;

    // False with the reason when the server cannot be started.
    bool Start(QString &why);
    // A libpq URI of the server's database "postgres" as the superuser.
    QString Uri() const;
    // Runs SQL through the psql client, as someone acting behind the program's back.
    bool Psql(const QString &sql, QString &output) const;

private:
    bool RunAsOwner(const QString &program, const QStringList &arguments, QString &output) const;

    QTemporaryDir dir;
    int port = 0;
    bool running = false;
    bool durable = false;
};
