// Lists one logger's 1,000 downloads in a SQLite library and opens the
// newest, against the bare QSqlQuery of the same rows and bytes (target:
// 1.5 times or less). library-list [COUNT]

#include "LibraryFixtures.h"
#include "library/LoggerLibrary.h"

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
// Both queries filter by this text, so it must match how the library stores the serial of the
// archives made with 123 below.
const char Serial[] = "fa000123";

// The median of seven runs in microseconds.
double MedianUs(const std::function<int()> &run, int &rows)
{
    // Sorting puts the middle of the seven times at index 3, so one slow run, such as a first one
    // with cold caches, doesn't shift the result. The row count kept is the last run's.
    QVector<double> times;
    for (int i = 0; i < 7; ++i) {
        QElapsedTimer timer;
        timer.start();
        rows = run();
        times << timer.nsecsElapsed() / 1e3;
    }
    std::sort(times.begin(), times.end());
    return times[3];
}

// Does the same two steps as the library's side: list the logger's downloads, then fetch the bytes
// of one. Returns the number of rows listed, or -1 if the bytes are missing or empty.
int BareListAndOpen(QSqlDatabase &db)
{
    QSqlQuery query(db);
    // Has to be set before the query runs; it spares Qt from caching rows for moving backwards.
    query.setForwardOnly(true);
    query.prepare(
        "SELECT id, sha256, kind, model, serial, firmware, stored_at, logger_time, sessions, value_count,"
        " first_value, last_value, violations, minimum, maximum, workstation, os_user FROM downloads"
        " WHERE serial = ? ORDER BY stored_at DESC, id DESC");
    query.addBindValue(QString(Serial));
    query.exec();
    QVector<QVariantList> rows;
    while (query.next()) {
        QVariantList row;
        // Reads all 17 selected columns, so the cost of turning each into a QVariant is counted.
        for (int column = 0; column < 17; ++column)
            row << query.value(column);
        rows << row;
    }
    QSqlQuery bytes(db);
    bytes.prepare("SELECT bytes FROM downloads WHERE id = ?");
    // The newest download's id: the sort puts it in the first row, and id is the first column.
    bytes.addBindValue(rows.first().first());
    bytes.exec();
    return bytes.next() && !bytes.value(0).toByteArray().isEmpty() ? rows.size() : -1;
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? atoi(argv[1]) : 1000;
    QTemporaryDir dir;
    const QString path = dir.filePath("bench.sqlite");
    QString error;
    const auto library = Library::LoggerLibrary::Open("sqlite:" + path, error);
    // A library that failed to open skips the loop, and a failed store leaves it early; the check
    // of the error text below catches both.
    for (int i = 0; library && i < count; ++i) {
        // One logger, a new download each day.
        const QByteArray bytes =
            LibraryFixtures::AlarmArchive(123, LibraryFixtures::Morning() + DeviceTime(i) * 86400);
        if (!library->StoreDownload(bytes, Library::AuditKind::Download, error))
            break;
    }
    if (!error.isEmpty()) {
        std::fprintf(stderr, "library-list: %s\n", qUtf8Printable(error));
        return 1;
    }
    int libraryRows = 0, bareRows = 0;
    const double libraryUs = MedianUs(
        [&] {
            const QVector<Library::DownloadSummary> list = library->Downloads({Serial, {}, {}, false}, error);
            return library->DownloadBytes(list.first().id, error) ? list.size() : -1;
        },
        libraryRows);
    // A named connection of its own to the same file, separate from the library's, which stays
    // open.
    QSqlDatabase bare = QSqlDatabase::addDatabase("QSQLITE", "bare");
    bare.setDatabaseName(path);
    bare.open();
    const double bareUs = MedianUs([&] { return BareListAndOpen(bare); }, bareRows);
    // Equal counts show that both sides listed the same rows; -1 marks a side that got no bytes.
    std::printf("rows: library %d, bare %d\n", libraryRows, bareRows);
    std::printf(
        "list and open the newest: library %.0f us, bare QSqlQuery %.0f us, ratio %.2f (target <= 1.5)\n",
        libraryUs, bareUs, libraryUs / bareUs);
    return 0;
}
