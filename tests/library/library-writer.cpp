// Appends COUNT distinct downloads to a library, as one desk of several:
// library-writer URI COUNT FIRST_SERIAL. Exit 0 when every one was stored.

#include "LibraryFixtures.h"
#include "library/LoggerLibrary.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 4)
        return 2;
    QString error;
    const auto library = Library::LoggerLibrary::Open(QString::fromLocal8Bit(argv[1]), error);
    const int count = atoi(argv[2]);
    const quint32 first = quint32(atoi(argv[3]));
    for (int i = 0; library && i < count; ++i) {
        const QByteArray bytes =
            LibraryFixtures::AlarmArchive(first + quint32(i), LibraryFixtures::Morning());
        if (!library->StoreDownload(bytes, Library::AuditKind::Download, error))
            break;
    }
    if (!error.isEmpty())
        std::fprintf(stderr, "library-writer: %s\n", qUtf8Printable(error));
    return error.isEmpty() ? 0 : 1;
}
