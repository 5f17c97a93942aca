// Stores 1,000 full downloads (132 KB each) in the logger library, on SQLite
// and on a PostgreSQL server started for the run, against writing and
// syncing the same bytes as plain files (target: 3 times or less).
// library-store [COUNT]

#include "LibraryFixtures.h"
#include "PostgresServer.h"
#include "library/LoggerLibrary.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <unistd.h>

namespace {
QVector<QByteArray> Downloads(int count)
{
    QVector<QByteArray> downloads;
    for (int i = 0; i < count; ++i)
        downloads << LibraryFixtures::AlarmArchive(quint32(100000 + i), LibraryFixtures::Morning());
    return downloads;
}

double BareFilesMs(const QVector<QByteArray> &downloads, const QString &dir)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < downloads.size(); ++i) {
        QFile file(QStringLiteral("%1/%2.bin").arg(dir).arg(i));
        if (!file.open(QIODevice::WriteOnly) || file.write(downloads[i]) != downloads[i].size() ||
            !file.flush() || fsync(file.handle()) != 0)
            return -1;
    }
    return timer.nsecsElapsed() / 1e6;
}

double LibraryMs(const QVector<QByteArray> &downloads, const QString &uri)
{
    QString error;
    const auto library = Library::LoggerLibrary::Open(uri, error);
    QElapsedTimer timer;
    timer.start();
    for (const QByteArray &bytes : downloads) {
        if (!library || !library->StoreDownload(bytes, Library::AuditKind::Download, error)) {
            std::fprintf(stderr, "library-store: %s\n", qUtf8Printable(error));
            return -1;
        }
    }
    return timer.nsecsElapsed() / 1e6;
}

void Print(const char *backend, double libraryMs, double bareMs, int count)
{
    std::printf("%-10s library %.0f ms (%.2f ms per download), plain files + fsync %.0f ms, ratio %.2f "
                "(target <= 3)\n",
                backend, libraryMs, libraryMs / count, bareMs, libraryMs / bareMs);
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? atoi(argv[1]) : 1000;
    QTemporaryDir dir;
    const QVector<QByteArray> downloads = Downloads(count);
    std::printf("%d downloads of %d bytes\n", count, downloads.first().size());
    const double bareMs = BareFilesMs(downloads, dir.path());
    Print("sqlite", LibraryMs(downloads, "sqlite:" + dir.filePath("bench.sqlite")), bareMs, count);
    PostgresServer postgres(true);
    QString why;
    if (!postgres.Start(why)) {
        std::printf("postgresql: not measured (%s)\n", qUtf8Printable(why));
        return 0;
    }
    Print("postgresql", LibraryMs(downloads, postgres.Uri()), bareMs, count);
    return 0;
}
