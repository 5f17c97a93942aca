#include "library/LibraryWorker.h"

#include "base/OutputTarget.h"

namespace Library {

LibraryWorker::LibraryWorker(const QString &uri, QObject *parent) : QObject(parent), uri(uri)
{
    thread.setObjectName(QStringLiteral("library"));
    host.moveToThread(&thread);
    thread.start();
    Post([this](OpenedLibrary &opening) {
        library = LoggerLibrary::Open(this->uri, opening.problem);
        opening.library = library.get();
    });
}

QStringList LibraryWorker::OwnFiles() const
{
    const QString sqlite = QStringLiteral("sqlite:");
    return uri.startsWith(sqlite) ? OutputTarget::SqliteFiles(uri.mid(sqlite.size())) : QStringList();
}

// The last job: what was posted before it (a store, an audit row) is still
// done, and the connection closes on the thread that opened it.
LibraryWorker::~LibraryWorker()
{
    Post([this](OpenedLibrary &closing) {
        closing = OpenedLibrary{};
        library.reset();
        thread.quit();
    });
    thread.wait();
}

} // namespace Library
