#pragma once

// The Modbus RTU client core: splits a request into chunks of registers,
// frames each chunk with its CRC, cuts the frame into transport packets,
// checks the reply and moves register data between the caller's array of
// 32-bit words and the frames. The transport (a subclass) supplies the
// exchange itself through Exchange(). The main window owns the one client.
//
// A client belongs to one thread (the link thread in the program) and runs one
// transaction at a time; an exchange is synchronous.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>

class QIODevice;

class ModbusClient : public QObject
{
    Q_OBJECT
public:
    // The link record: one instance, shared by every request.
    struct TDevice
    {
        quint8 Address = 247;   // slave address written into every frame and expected in every reply
        int ResponseDelay = 15; // ms the transport waits between writing a packet and reading the answer
    };

    // One register transfer. Created by its user and kept for reuse.
    class TRequest
    {
    public:
        // Heard once per transaction, after its first completed exchange.
        using CallbackFunction = std::function<void(uint32_t error_code, TRequest *request)>;
        // Offered a reply that is not a Modbus frame; sets error_code to what it means.
        using ExtensionFunction = std::function<void(uint32_t &error_code, QByteArray &data)>;

        // length: bytes in total, a multiple of 4; 0 means one packet (length = packetSize).
        // chunkRegisters: registers per exchange; 0 means the whole length in one exchange.
        TRequest(TDevice *device, void *data, int length, quint8 function, quint16 startRegister,
                 quint16 chunkRegisters, int retries, quint8 packetSize = 64);
        virtual ~TRequest() = default;

        TDevice *Device;
        void *Data; // the caller's array of 32-bit words, Length / 4 of them; may be null
        int Length;
        quint8 Function;
        quint16 StartRegister;
        int ChunkBytes;
        int Retries; // attempts per chunk
        quint8 PacketSize;
        CallbackFunction Callback;
        ExtensionFunction ProtocolExtentension;

        QByteArray WriteBuffer; // register bytes of the current chunk, for write functions
        QByteArray ReadBuffer;  // register bytes of the current reply
        int Offset = 0;         // bytes of Data already done
        int CurrentChunk = 0;   // bytes in the current chunk

    };

    // Result codes produced by the core itself (see ErrorText for the whole table).
    static constexpr uint32_t Success = 0;
    // Exception codes of the logger's answers.
    static constexpr uint32_t IllegalDataAddress = 2;
    static constexpr uint32_t SlaveDeviceBusy = 6;
    static constexpr uint32_t WrongBlock = 8; // vendor: wrong block type or bad data
    static constexpr uint32_t PortWriteError = 25;
    static constexpr uint32_t ReceiveFrameError = 26;
    static constexpr uint32_t WrongAddress = 27;
    static constexpr uint32_t WrongFunction = 28;
    static constexpr uint32_t InvalidResponseContent = 32;

    explicit ModbusClient(QObject *parent = nullptr);

    // Runs the whole request synchronously; 0 on success, else a code of the table.
    uint32_t Transaction(TRequest *request);

    // The text of an error code; codes above 40 give the translated "Ошибка".
    static QString ErrorText(uint32_t code);

    // Cuts a frame into packets of packetSize bytes: a length byte, up to
    // packetSize - 1 frame bytes, zero filler. Empty when packetSize < 2.
    static QList<QByteArray> SplitIntoPackets(const QByteArray &frame, int packetSize);

    // Checks one reply frame (with its CRC) of a request to `address` with `function`
    // and puts the register bytes of a read reply into `registers`. Returns a table code.
    static uint32_t ParseFrame(const QByteArray &frame, quint8 address, quint8 function,
                               QByteArray &registers);

protected:
    // The transport hook: one send and one receive of the current chunk of
    // CurrentRequest; returns a table code.
    virtual uint32_t Exchange() = 0;

    // Frames the current chunk and writes it to `device`; 0, or 25 on a short write.
    uint32_t SendRequest(QIODevice *device);
    // Reads and checks the reply on `device`, stores its registers in Data; returns a table code.
    uint32_t ReceiveReply(QIODevice *device);

    uint32_t LastError = 0;
    TRequest *CurrentRequest = nullptr; // stays set after the transaction

private:
    QByteArray BuildFrame(TRequest *request) const;
    uint32_t ParseReply(TRequest *request, const QByteArray &frame, QByteArray &block);
    void StoreReply(TRequest *request);
};
