// Stores 1,000 full downloads (132 KB each) in the logger library, on SQLite
// and on a PostgreSQL server started for the run, against writing and
// syncing the same bytes as plain files (target: 3 times or less), in turns of
// 50 of each.
// library-store [COUNT]

#include "FullArchive.h"
#include "PostgresServer.h"
#include "library/LoggerLibrary.h"
#include "model/ModelCodes.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

namespace {
QVector<QByteArray> Downloads(int count)
{
    QVector<QByteArray> downloads;
    for (int i = 0; i < count; ++i)
        downloads << FullArchive::Bytes(ModelUsbAlarm, quint32(100000 + i));
    return downloads;
}

constexpr int RoundSize = 50;

struct Timing
{
    double libraryMs = 0;
    double bareMs = 0;
};

// Each file synced with its folder, so that, like a committed download, it is
// still there after a power cut.
double BareFilesMs(const QVector<QByteArray> &downloads, int from, int to, const QString &dir)
{
    const int folder = open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY);
    QElapsedTimer timer;
    timer.start();
    for (int i = from; i < to; ++i) {
        QFile file(QStringLiteral("%1/%2.bin").arg(dir).arg(i));
        if (!file.open(QIODevice::WriteOnly) || file.write(downloads[i]) != downloads[i].size() ||
            !file.flush() || fsync(file.handle()) != 0 || fsync(folder) != 0)
            return -1;
    }
    const double ms = timer.nsecsElapsed() / 1e6;
    close(folder);
    return ms;
}

double LibraryMs(const QVector<QByteArray> &downloads, int from, int to, Library::LoggerLibrary &library)
{
    QString error;
    QElapsedTimer timer;
    timer.start();
    for (int i = from; i < to; ++i) {
        if (!library.StoreDownload(downloads[i], Library::AuditKind::Download, error)) {
            std::fprintf(stderr, "library-store: %s\n", qUtf8Printable(error));
            return -1;
        }
    }
    return timer.nsecsElapsed() / 1e6;
}

// Rounds of each in turn, so that the library and the plain files meet the same
// load of a shared disk.
std::optional<Timing> Measure(const QVector<QByteArray> &downloads, const QString &uri, const QString &dir)
{
    QString error;
    const auto library = Library::LoggerLibrary::Open(uri, error);
    if (!library) {
        std::fprintf(stderr, "library-store: %s\n", qUtf8Printable(error));
        return std::nullopt;
    }
    Timing timing;
    for (int from = 0; from < downloads.size(); from += RoundSize) {
        const int to = qMin(from + RoundSize, int(downloads.size()));
        const double bare = BareFilesMs(downloads, from, to, dir);
        const double stored = LibraryMs(downloads, from, to, *library);
        if (bare < 0 || stored < 0)
            return std::nullopt;
        timing.bareMs += bare;
        timing.libraryMs += stored;
    }
    return timing;
}

void Print(const char *backend, const std::optional<Timing> &timing, int count)
{
    if (!timing) {
        std::printf("%-10s failed\n", backend);
        return;
    }
    std::printf("%-10s library %.0f ms (%.2f ms per download), plain files + fsync %.0f ms, ratio %.2f "
                "(target <= 3)\n",
                backend, timing->libraryMs, timing->libraryMs / count, timing->bareMs,
                timing->libraryMs / timing->bareMs);
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? atoi(argv[1]) : 1000;
    QTemporaryDir dir;
    const QVector<QByteArray> downloads = Downloads(count);
    std::printf("%d downloads of %d bytes\n", count, downloads.first().size());
    QDir(dir.path()).mkpath("sqlite-files");
    QDir(dir.path()).mkpath("postgresql-files");
    Print("sqlite",
          Measure(downloads, "sqlite:" + dir.filePath("bench.sqlite"), dir.filePath("sqlite-files")), count);
    PostgresServer postgres(true);
    QString why;
    if (!postgres.Start(why)) {
        std::printf("postgresql: not measured (%s)\n", qUtf8Printable(why));
        return 0;
    }
    Print("postgresql", Measure(downloads, postgres.Uri(), dir.filePath("postgresql-files")), count);
    return 0;
}
