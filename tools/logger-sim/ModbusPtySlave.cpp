/*
 * Runs libmodbus as a slave on one end of a pseudo-terminal and exchanges whole frames with it
 * from the other. Indication writes a request to the master side and lets libmodbus parse it;
 * Reply or ReplyException then makes libmodbus send an answer, which ReadAnswer collects. The
 * stored request links the two steps, so there is an answer only after a successful Indication.
 * Both ends are served in turn by the calling thread.
 */
#include "ModbusPtySlave.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {
// The pty carries whole frames at once; these only bound a malformed frame.
constexpr int ByteTimeoutUs = 20000;
constexpr int AnswerTimeoutMs = 200;

QString SystemError(const char *what)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromUtf8(std::strerror(errno)));
}

// Length of a complete RTU answer from its first bytes; 0 while unknown.
int AnswerLength(const QByteArray &answer)
{
    if (answer.size() < 3)
        return 0;
    const quint8 function = static_cast<quint8>(answer[1]);
    if (function & 0x80)
        return 5;
    // The third byte counts the data bytes: two registers give 3 + 4 + 2 = 9, with the CRC at the
    // end.
    if (function == 3 || function == 4)
        return 3 + static_cast<quint8>(answer[2]) + 2;
    return 8; // write functions echo address and count
}
} // namespace

ModbusPtySlave::~ModbusPtySlave()
{
    if (context) {
        modbus_close(context);
        modbus_free(context);
    }
    if (mapping)
        modbus_mapping_free(mapping);
    if (master >= 0)
        ::close(master);
}

bool ModbusPtySlave::Open(int slaveAddress, int holdingCount, int inputCount, QString &error)
{
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        error = SystemError("posix_openpt");
        return false;
    }
    termios raw{};
    tcgetattr(master, &raw);
    // Frames are binary: without raw mode the terminal layer could echo them or translate bytes
    // such as 0x0D.
    cfmakeraw(&raw);
    tcsetattr(master, TCSANOW, &raw);
    const char *slavePath = ptsname(master);
    if (!slavePath) {
        error = SystemError("ptsname");
        return false;
    }
    context = modbus_new_rtu(slavePath, 115200, 'N', 8, 1);
    // Both register ranges start at address 0, so a register's address is also its index in the
    // arrays.
    mapping = modbus_mapping_new_start_address(0, 0, 0, 0, 0, holdingCount, 0, inputCount);
    if (!context || !mapping) {
        error = SystemError("libmodbus");
        return false;
    }
    modbus_set_slave(context, slaveAddress);
    modbus_set_byte_timeout(context, 0, ByteTimeoutUs);
    if (modbus_connect(context) != 0) {
        error = QStringLiteral("modbus_connect: %1").arg(QString::fromUtf8(modbus_strerror(errno)));
        return false;
    }
    return true;
}

bool ModbusPtySlave::Indication(const QByteArray &frame)
{
    // Reset first, so that after a failed call Reply and ReplyException return nothing instead of
    // answering an older request.
    requestLength = 0;
    if (frame.isEmpty() || frame.size() > MODBUS_RTU_MAX_ADU_LENGTH)
        return false;
    if (::write(master, frame.constData(), frame.size()) != frame.size())
        return false;
    const int received = modbus_receive(context, request);
    if (received <= 0) {
        // Drop whatever libmodbus left unread so that the next frame starts clean.
        modbus_flush(context);
        return false;
    }
    requestLength = received;
    return true;
}

QByteArray ModbusPtySlave::Reply()
{
    if (requestLength <= 0 || modbus_reply(context, request, requestLength, mapping) < 0)
        return {};
    return ReadAnswer();
}

QByteArray ModbusPtySlave::ReplyException(int exceptionCode)
{
    if (requestLength <= 0 || modbus_reply_exception(context, request, exceptionCode) < 0)
        return {};
    return ReadAnswer();
}

QByteArray ModbusPtySlave::ReadAnswer()
{
    QByteArray answer;
    char chunk[MODBUS_RTU_MAX_ADU_LENGTH];
    // A read may deliver only part of the answer, so the expected length is worked out again after
    // each chunk. On a timeout or read error the caller gets what has arrived, possibly nothing.
    while (AnswerLength(answer) == 0 || answer.size() < AnswerLength(answer)) {
        pollfd ready{master, POLLIN, 0};
        if (poll(&ready, 1, AnswerTimeoutMs) <= 0)
            break;
        const ssize_t got = ::read(master, chunk, sizeof chunk);
        if (got <= 0)
            break;
        answer.append(chunk, static_cast<int>(got));
    }
    return answer;
}
