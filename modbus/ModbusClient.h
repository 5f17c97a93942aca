#pragma once

// The Modbus RTU client core: splits a request into chunks of registers,
// frames each chunk with its CRC, cuts the frame into transport packets,
// checks the reply and moves register data between the caller's array of
// 32-bit words and the frames. The transport (a subclass) supplies the
// exchange itself through Exchange(). The main window owns the one client.
//
// Everything runs on the GUI thread. The mutex is a busy-wait guard, not a
// cross-thread lock: a transaction that cannot take it keeps processing
// events, so a second transaction started from an event handler waits until
// the running exchange has finished. A Callback slot must not start a
// transaction itself: the mutex is still held while Callback is emitted.

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>
#include <QTimer>

#include <cstdint>

class QIODevice;

class ModbusClient : public QTimer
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
        // length: bytes in total, a multiple of 4; 0 means one packet (length = packetSize).
        // chunkRegisters: registers per exchange; 0 means the whole length in one exchange.
        // The slots are in Qt's string form (SLOT(...)); a slot connected to ProtocolExtentension
        // must take (uint32_t &, QByteArray &).
        TRequest(TDevice *device, void *data, int length, quint8 function, quint16 startRegister,
                 quint16 chunkRegisters, int retries, QObject *callbackReceiver = nullptr,
                 const char *callbackSlot = nullptr, quint8 packetSize = 64,
                 QObject *extensionReceiver = nullptr, const char *extensionSlot = nullptr);
        virtual ~TRequest() = default;

        bool HasCallback() const { return CallbackReceiver && CallbackSlot; }
        bool HasExtension() const { return ExtensionReceiver && ExtensionSlot; }

        TDevice *Device;
        void *Data; // the caller's array of 32-bit words, Length / 4 of them; may be null
        int Length;
        quint8 Function;
        quint16 StartRegister;
        int ChunkBytes;
        int Retries; // attempts per chunk
        QObject *CallbackReceiver;
        const char *CallbackSlot;
        quint8 PacketSize;
        QObject *ExtensionReceiver;
        const char *ExtensionSlot;

        QByteArray WriteBuffer; // register bytes of the current chunk, for write functions
        QByteArray ReadBuffer;  // register bytes of the current reply
        int Offset = 0;         // bytes of Data already done
        int CurrentChunk = 0;   // bytes in the current chunk

    private:
        friend class ModbusClient;
        // What Finish reported for this request's last exchange. Kept per request because
        // another transaction may run its exchanges between two chunks of this one.
        uint32_t ExchangeResult = 0;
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

signals:
    // Heard once per transaction, after its first completed exchange.
    void Callback(uint32_t error_code, ModbusClient::TRequest *prequest);
    // Offers a reply that is not a Modbus frame to its user, who sets error_code.
    void ProtocolExtentension(uint32_t &error_code, QByteArray &data);

protected:
    // The transport hook: one send and one receive of the current chunk of
    // CurrentRequest, ending on every path with Finish(error, CurrentRequest).
    // Finish may also come later, from an event handler.
    virtual void Exchange() = 0;

    // Frames the current chunk and writes it to `device`; 0, or 25 on a short write.
    uint32_t SendRequest(QIODevice *device);
    // Reads and checks the reply on `device`, stores its registers in Data; returns a table code.
    uint32_t ReceiveReply(QIODevice *device);
    // Ends an exchange: emits Callback to the request's receiver (first exchange only) and
    // releases the mutex.
    void Finish(uint32_t error, TRequest *request);

    uint32_t LastError = 0;
    TRequest *CurrentRequest = nullptr; // stays set after the transaction
    QMutex Mutex;                       // held while an exchange is in progress

private:
    void AcquireMutex();
    QByteArray BuildFrame(TRequest *request) const;
    uint32_t ParseReply(TRequest *request, const QByteArray &frame, QByteArray &block);
    void StoreReply(TRequest *request);
};
