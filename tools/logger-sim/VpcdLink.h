#pragma once

// The virtual card's end of the vpcd reader driver's TCP link. Every message in
// both directions is a 2-byte big-endian length followed by the payload; from
// the driver, a 1-byte payload is a control code and a longer one a command
// APDU. Closing the socket takes the card out of the reader.

#include <QByteArray>
#include <QString>

class VpcdLink
{
public:
    // Control codes the driver sends as 1-byte messages.
    static constexpr quint8 PowerOff = 0x00;
    static constexpr quint8 PowerOn = 0x01;
    static constexpr quint8 Reset = 0x02;
    static constexpr quint8 AtrRequest = 0x04;

    VpcdLink() = default;
    ~VpcdLink();
    VpcdLink(const VpcdLink &) = delete;
    VpcdLink &operator=(const VpcdLink &) = delete;

    // One connection attempt: inserts the card into the driver's reader.
    bool Connect(const QString &host, quint16 port, QString &error);
    // Takes the card out of the reader.
    void Close();
    bool IsOpen() const { return socket >= 0; }

    // Blocks for the driver's next message; false when the link is gone.
    bool Receive(QByteArray &message);
    bool Send(const QByteArray &message);

private:
    bool ReadExactly(char *data, int size);
    bool WriteExactly(const char *data, int size);
    // The driver writes the length and the payload separately; without an
    // immediate ACK every APDU would wait for the delayed-ACK timer (~40 ms).
    void ArmQuickAck();

    int socket = -1;
};
