/*
 * Asks the PC/SC service for its reader list and looks there for the name that belongs to a port;
 * a failed query counts as not served.
 */
#include "ReaderProbe.h"

#include <QByteArray>
#include <QStringList>

#include <winscard.h>

namespace LoggerSim {

QString VirtualReaderName(quint16 port)
{
    return QStringLiteral("Virtual PCD 00 %1").arg(port - FirstVpcdPort, 2, 10, QLatin1Char('0'));
}

bool VirtualReaderServed(quint16 port)
{
    SCARDCONTEXT context = 0;
    if (SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context) != SCARD_S_SUCCESS)
        return false;
    DWORD length = 0;
    QByteArray names;
    if (SCardListReaders(context, nullptr, nullptr, &length) == SCARD_S_SUCCESS) {
        names.resize(int(length));
        if (SCardListReaders(context, nullptr, names.data(), &length) != SCARD_S_SUCCESS)
            names.clear();
    }
    SCardReleaseContext(context);
    // The list is NUL-separated, so only a whole name matches, and an empty list matches none.
    return names.split('\0').contains(VirtualReaderName(port).toUtf8());
}

} // namespace LoggerSim
