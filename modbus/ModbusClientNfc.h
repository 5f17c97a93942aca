#pragma once

// The Modbus client of the whole application: Modbus RTU frames travel through
// the 64-byte pass-through SRAM of the logger's NTAG I2C plus tag. The PC writes
// one packet into the SRAM, waits while the logger's microcontroller (on the
// tag's I2C side) replaces it with its answer, and reads the SRAM back. The main
// window owns the one client; the tag object is the window's and outlives
// every exchange.

#include "modbus/ModbusClient.h"

#include <QByteArray>
#include <QIODevice>

#include <cstdint>

class NTAG_I2C_API;

class ModbusClientNfc : public ModbusClient
{
    Q_OBJECT
public:
    // The tag as a device: every write is one SRAM write followed by an SRAM
    // read, whose 64 bytes are then there to read. Open means the tag is
    // connected exclusively; users close the port after a series of
    // transactions, an exchange leaves it open. The card handle itself is the
    // tag's reader's, which releases it when it goes, so the port may outlive
    // the tag object at shutdown without touching it.
    class NtagPassthroughModePort : public QIODevice
    {
    public:
        // Port error codes (texts in ModbusClient::ErrorText).
        static constexpr uint32_t ReaderNotFound = 33;
        static constexpr uint32_t CardStatusUnavailable = 34;
        static constexpr uint32_t CannotConnect = 35;
        static constexpr uint32_t CardNotPresented = 36;
        static constexpr uint32_t CardNotSupported = 37;
        static constexpr uint32_t ReaderWriteError = 38;
        static constexpr uint32_t ReaderReadError = 39;
        static constexpr uint32_t UidReadError = 40; // the status panel's UID read
        static constexpr bool IsPortError(uint32_t code)
        {
            return code >= ReaderNotFound && code <= ReaderReadError;
        }

        explicit NtagPassthroughModePort(NTAG_I2C_API *tag);
        NtagPassthroughModePort(const NtagPassthroughModePort &) = delete;
        NtagPassthroughModePort &operator=(const NtagPassthroughModePort &) = delete;

        bool isSequential() const override { return true; }
        bool open(OpenMode mode) override;
        void close() override;
        qint64 bytesAvailable() const override;
        bool waitForReadyRead(int msecs) override;

        uint32_t Error() const { return error; }
        int ResponseDelay() const { return responseDelay; }
        void SetResponseDelay(int milliseconds) { responseDelay = milliseconds; }

    protected:
        qint64 readData(char *data, qint64 maxSize) override;
        qint64 writeData(const char *data, qint64 size) override;

    private:
        bool Fail(uint32_t code);

        NTAG_I2C_API *tag;
        QByteArray answer;
        uint32_t error = 0;
        int responseDelay = 15;
        bool isOpenFlag = false;
    };

    explicit ModbusClientNfc(NTAG_I2C_API *tag, QObject *parent = nullptr);

    NtagPassthroughModePort &Port() { return port; }

protected:
    uint32_t Exchange() override;

private:
    NtagPassthroughModePort port;
};
