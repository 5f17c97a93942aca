#pragma once

// Whether a running pcscd serves the vpcd reader that a card on the given TCP
// port appears in ("Virtual PCD 00 00" for 35963, "Virtual PCD 00 01" for 35964).

#include <QString>

namespace LoggerSim {

// The driver's first reader; reader n takes cards on port FirstVpcdPort + n.
constexpr quint16 FirstVpcdPort = 35963;

QString VirtualReaderName(quint16 port);
bool VirtualReaderServed(quint16 port);

} // namespace LoggerSim
