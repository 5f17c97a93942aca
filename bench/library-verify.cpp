// Verifies a SQLite library of 10,000 full downloads (132 KB, about 62,000
// values each) with every row bound to its audit row, against recomputing the
// downloads' SHA-256 alone: the same rows read, unpacked and hashed by a bare
// loop (target: 1.5 times or less).
// library-verify [COUNT]

#include "FullArchive.h"
#include "base/Sha256.h"
#include "library/LoggerLibrary.h"
#include "library/PackedBytes.h"
#include "model/ModelCodes.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {
// The median of five runs in milliseconds.
double MedianMs(const std::function<bool()> &run)
{
    QVector<double> times;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer timer;
        timer.start();
        if (!run())
            return -1;
        times << timer.nsecsElapsed() / 1e6;
    }
    std::sort(times.begin(), times.end());
    return times[2];
}

// Every download's bytes read, unpacked and hashed against its stored SHA-256: nothing else.
bool BareHashes(const QString &path, int expected)
{
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "bare");
    db.setDatabaseName(path);
    int checked = 0;
    if (db.open()) {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        query.exec("SELECT sha256, bytes, packed FROM downloads ORDER BY id");
        while (query.next()) {
            const auto bytes = Library::UnpackBytes(query.value(1).toByteArray(), query.value(2).toInt());
            checked += bytes && Sha256Hex(*bytes) == query.value(0).toString();
        }
    }
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase("bare");
    return checked == expected;
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : 10000;
    QTemporaryDir dir;
    const QString path = dir.filePath("library.sqlite");
    QString error;
    auto library = Library::LoggerLibrary::Open("sqlite:" + path, error);
    if (!library) {
        std::fprintf(stderr, "library-verify: %s\n", qUtf8Printable(error));
        return 1;
    }
    std::printf("storing %d full downloads ...\n", count);
    std::fflush(stdout);
    for (int i = 0; i < count; ++i) {
        if (!library->StoreDownload(FullArchive::Bytes(ModelUsbAlarm, quint32(100000 + i)),
                                    Library::AuditKind::Download, error)) {
            std::fprintf(stderr, "library-verify: %s\n", qUtf8Printable(error));
            return 1;
        }
    }
    const double verifyMs = MedianMs([&library] { return library->Verify().ok; });
    const double bareMs = MedianMs([&path, count] { return BareHashes(path, count); });
    if (verifyMs < 0 || bareMs < 0) {
        std::fprintf(stderr, "library-verify: a run failed\n");
        return 1;
    }
    std::printf("verify (chain, bound rows, SHA-256): %.0f ms\n", verifyMs);
    std::printf("bare SHA-256 of the same rows:        %.0f ms\n", bareMs);
    std::printf("ratio: %.2f (target 1.5 or less)\n", verifyMs / bareMs);
    return 0;
}
