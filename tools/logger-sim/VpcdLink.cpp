/*
 * Carries length-prefixed messages over one outgoing TCP connection. Connect must succeed first;
 * Receive and Send then move whole messages through ReadExactly and WriteExactly, which hide
 * partial transfers. A socket of -1 means closed, and transfers then fail instead of touching a
 * descriptor. A failed transfer does not close the link; that is left to Close or the destructor.
 */
#include "VpcdLink.h"

#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

VpcdLink::~VpcdLink()
{
    Close();
}

bool VpcdLink::Connect(const QString &host, quint16 port, QString &error)
{
    // Drops an earlier connection, whose descriptor would otherwise be lost.
    Close();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *addresses = nullptr;
    const int lookup =
        getaddrinfo(host.toUtf8().constData(), QByteArray::number(port).constData(), &hints, &addresses);
    if (lookup != 0) {
        error = QString::fromUtf8(gai_strerror(lookup));
        return false;
    }
    // Tries the resolved addresses in order and stops at the first that accepts.
    for (addrinfo *address = addresses; address && socket < 0; address = address->ai_next) {
        const int fd =
            ::socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC, address->ai_protocol);
        if (fd < 0)
            continue;
        if (::connect(fd, address->ai_addr, address->ai_addrlen) == 0) {
            socket = fd;
        } else {
            // Read before close(), which may change errno.
            error = QString::fromUtf8(std::strerror(errno));
            ::close(fd);
        }
    }
    freeaddrinfo(addresses);
    if (socket < 0)
        return false;
    const int on = 1;
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return true;
}

void VpcdLink::Close()
{
    if (socket >= 0)
        ::close(socket);
    socket = -1;
}

bool VpcdLink::Receive(QByteArray &message)
{
    unsigned char length[2];
    if (!ReadExactly(reinterpret_cast<char *>(length), sizeof length))
        return false;
    // Big-endian: bytes 01h 05h give 261. A length of 0 succeeds with an empty message.
    message.resize(length[0] << 8 | length[1]);
    return ReadExactly(message.data(), message.size());
}

bool VpcdLink::Send(const QByteArray &message)
{
    if (message.size() > 0xFFFF)
        return false;
    // Length and payload share one buffer, so they are not handed to TCP as two small writes.
    QByteArray framed;
    framed.reserve(message.size() + 2);
    framed.append(static_cast<char>(message.size() >> 8));
    framed.append(static_cast<char>(message.size() & 0xFF));
    framed.append(message);
    return WriteExactly(framed.constData(), framed.size());
}

bool VpcdLink::ReadExactly(char *data, int size)
{
    while (size > 0 && socket >= 0) {
        // Linux may drop quick-ACK mode by itself, so it is set again before each recv.
        ArmQuickAck();
        const ssize_t got = ::recv(socket, data, size, 0);
        if (got > 0) {
            data += got;
            size -= got;
        } else if (got == 0 || errno != EINTR) {
            return false;
        }
    }
    return size == 0;
}

bool VpcdLink::WriteExactly(const char *data, int size)
{
    while (size > 0 && socket >= 0) {
        // MSG_NOSIGNAL turns a vanished peer into an error return instead of a SIGPIPE that would
        // end the process.
        const ssize_t sent = ::send(socket, data, size, MSG_NOSIGNAL);
        if (sent > 0) {
            data += sent;
            size -= sent;
        } else if (sent < 0 && errno != EINTR) {
            return false;
        }
    }
    return size == 0;
}

void VpcdLink::ArmQuickAck()
{
    const int on = 1;
    setsockopt(socket, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
}
