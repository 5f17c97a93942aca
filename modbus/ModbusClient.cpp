/*
 * Runs a register transfer as a loop of chunk exchanges. Transaction sets the current chunk in the
 * request and calls Exchange, which in the NFC subclass goes through SendRequest (BuildFrame,
 * SplitIntoPackets) and then ReceiveReply (ParseReply, StoreReply). The request object carries the
 * state between these steps: Offset and CurrentChunk select both the registers on the wire and the
 * place in Data, so they must stay put between send and receive. Errors travel as numbers of one
 * table whose low codes are Modbus exception codes, and ErrorText turns them into text.
 */
#include "modbus/ModbusClient.h"

#include "base/Crc16.h"
#include "base/LogCategories.h"

#include <QCoreApplication>
#include <QIODevice>
#include <QStringList>
#include <QtEndian>

namespace {
// Sizes the table and bounds the lookup in ErrorText. A text for code 41 needs this raised too, or
// the extra initializer does not compile.
constexpr uint32_t LastTableCode = 40;
constexpr quint8 ExceptionFlag = 0x80;

// The texts of codes 0..40. Codes 1-11 are Modbus exception codes; 20-24 and
// 29-31 belong to transports this program does not have.
const char *const ErrorSources[LastTableCode + 1] = {
    QT_TRANSLATE_NOOP("ModbusClient", "Успешно"),
    QT_TRANSLATE_NOOP("ModbusClient", "Функция не поддерживается"),
    QT_TRANSLATE_NOOP("ModbusClient", "Неверный адрес данных"),
    QT_TRANSLATE_NOOP("ModbusClient", "Неверное значение данных"),
    QT_TRANSLATE_NOOP("ModbusClient", "Неисправимая ошибка прибора"),
    QT_TRANSLATE_NOOP("ModbusClient", "Не закончена обработка запроса"),
    QT_TRANSLATE_NOOP("ModbusClient", "Сервер (slave) занят"),
    QT_TRANSLATE_NOOP("ModbusClient", "Ошибка"),
    QT_TRANSLATE_NOOP("ModbusClient", "Ошибка: неверный тип блока или ошибка в данных"),
    QT_TRANSLATE_NOOP("ModbusClient", "Ошибка доступа, неверный пароль"),
    QT_TRANSLATE_NOOP("ModbusClient", "Шлюз: путь не доступен"),
    QT_TRANSLATE_NOOP("ModbusClient", "Шлюз: устройство не отвечает"),
    QT_TRANSLATE_NOOP("ModbusClient", "Ошибка"),
    QT_TRANSLATE_NOOP("ModbusClient", "Ошибка"),
    QT_TRANSLATE_NOOP("ModbusClient", "Ошибка"),
    QT_TRANSLATE_NOOP("ModbusClient", "Ошибка"),
    QT_TRANSLATE_NOOP("ModbusClient", "Ошибка"),
    QT_TRANSLATE_NOOP("ModbusClient", "Ошибка"),
    QT_TRANSLATE_NOOP("ModbusClient", "Ошибка"),
    QT_TRANSLATE_NOOP("ModbusClient", "Ошибка"),
    QT_TRANSLATE_NOOP("ModbusClient", "Ошибка TCP/IP-сокета"),
    QT_TRANSLATE_NOOP("ModbusClient", "Ошибка (TCP/IP-сокет): нет ответа"),
    QT_TRANSLATE_NOOP("ModbusClient", "Ошибка (TCP/IP-сокет): ошибка записи"),
    QT_TRANSLATE_NOOP("ModbusClient", "Таймаут подключения"),
    QT_TRANSLATE_NOOP("ModbusClient", "Ошибка при открытии COM-порта"),
    QT_TRANSLATE_NOOP("ModbusClient", "Ошибка записи данных в порт"),
    QT_TRANSLATE_NOOP("ModbusClient", "Ошибка Modbus: Ошибка приема кадра"),
    QT_TRANSLATE_NOOP("ModbusClient", "Ошибка Modbus: Неверный сетевой адрес в ответе"),
    QT_TRANSLATE_NOOP("ModbusClient", "Ошибка Modbus: Неверный номер функции в ответе"),
    QT_TRANSLATE_NOOP("ModbusClient", "Ошибка Modbus TCP/IP: Неверный номер транзакции"),
    QT_TRANSLATE_NOOP("ModbusClient", "Ошибка Modbus TCP/IP: Неверный ID протокола"),
    QT_TRANSLATE_NOOP("ModbusClient", "Ошибка Modbus TCP/IP: Неверная длина ответа"),
    QT_TRANSLATE_NOOP("ModbusClient", "Ошибка Modbus: Неверное содержимое ответа"),
    QT_TRANSLATE_NOOP("ModbusClient", "Ошибка чтения NTAG: Считыватель не найден"),
    QT_TRANSLATE_NOOP("ModbusClient", "Ошибка чтения NTAG: Не удаётся получить статус карты"),
    QT_TRANSLATE_NOOP("ModbusClient", "Ошибка чтения NTAG: Не удаётся установить соединение с картой"),
    QT_TRANSLATE_NOOP("ModbusClient", "Ошибка чтения NTAG: Карта не представлена"),
    QT_TRANSLATE_NOOP("ModbusClient", "Ошибка чтения NTAG: Карта не поддерживается"),
    QT_TRANSLATE_NOOP("ModbusClient", "Ошибка чтения NTAG: Ошибка записи данных в считыватель"),
    QT_TRANSLATE_NOOP("ModbusClient", "Ошибка чтения NTAG: Ошибка чтения данных из считывателя"),
    QT_TRANSLATE_NOOP("ModbusClient", "Ошибка чтения NTAG: Ошибка чтения UID"),
};

const QStringList &ErrorTable()
{
    // Translated once, on the first call. Without an application object translate() hands back the
    // source text, which is why a call during loading fixes the Russian texts.
    static const QStringList table = [] {
        QStringList texts;
        for (const char *source : ErrorSources)
            texts << QCoreApplication::translate("ModbusClient", source);
        return texts;
    }();
    return table;
}

// Built while the program loads, before main() can install a catalogue:
// the table's texts stay Russian whatever language is chosen later.
[[maybe_unused]] const QStringList &ErrorTableAtLoad = ErrorTable();

// These functions share one reply layout, a byte count followed by data. ParseFrame uses this to
// extract the data and ParseReply to insist on the requested size.
bool IsRegisterRead(quint8 function)
{
    return function == 2 || function == 3 || function == 4;
}

void AppendBigEndian16(QByteArray &bytes, quint16 value)
{
    bytes.append(char(value >> 8));
    bytes.append(char(value & 0xFF));
}

// Words of the caller's array travel most significant byte first. The array
// may be a packed record, so the words are read and written unaligned.
QByteArray WordsToBytes(const void *data, int firstByte, int byteCount)
{
    // Both offsets and sizes round down to whole 32-bit words: a byteCount of 10 gives 8 bytes,
    // and a firstByte of 6 starts at byte 4.
    QByteArray bytes(byteCount / 4 * 4, '\0');
    const auto *words = static_cast<const uchar *>(data) + firstByte / 4 * 4;
    // The word 0x12345678 goes out as 12 34 56 78, so its high half fills the lower-numbered
    // register.
    for (int i = 0; i < bytes.size(); i += 4)
        qToBigEndian(qFromUnaligned<quint32>(words + i), bytes.data() + i);
    return bytes;
}

void BytesToWords(const QByteArray &bytes, void *data, int firstByte)
{
    auto *words = static_cast<uchar *>(data) + firstByte / 4 * 4;
    // Trailing bytes that do not fill a word are ignored, leaving the caller's word there
    // unchanged.
    for (int i = 0; i + 4 <= bytes.size(); i += 4)
        qToUnaligned(qFromBigEndian<quint32>(bytes.constData() + i), words + i);
}
} // namespace

// ChunkBytes is computed from the Length member, so Length must stay declared before it. With
// length 0, packetSize 64 and chunkRegisters 0, both become 64; chunkRegisters 30 gives chunks of
// 60 bytes.
ModbusClient::TRequest::TRequest(TDevice *device, void *data, int length, quint8 function,
                                 quint16 startRegister, quint16 chunkRegisters, int retries, quint8 packetSize)
    : Device(device), Data(data), Length(length == 0 ? packetSize : length), Function(function),
      StartRegister(startRegister), ChunkBytes(chunkRegisters == 0 ? Length : 2 * chunkRegisters),
      Retries(retries), PacketSize(packetSize)
{
}

ModbusClient::ModbusClient(QObject *parent) : QObject(parent) {}

QString ModbusClient::ErrorText(uint32_t code)
{
    // The table keeps its load-time language, while the fallback below is translated at each call.
    if (code <= LastTableCode)
        return ErrorTable().at(int(code));
    return tr("Ошибка");
}

// Sends the chunks in order and returns the error of the last exchange. When a later chunk fails
// for good, words stored from earlier chunks stay in Data. A Length of 0 makes no exchange and
// returns Success.
uint32_t ModbusClient::Transaction(TRequest *request)
{
    // Exchange takes no arguments; SendRequest and ReceiveReply find the request through this
    // pointer.
    CurrentRequest = request;
    request->Offset = 0;
    // A request shorter than one chunk is one short chunk.
    request->CurrentChunk = qMin(request->ChunkBytes, request->Length);

    uint32_t error = Success;
    int attempts = 0;
    bool heard = false;
    while (request->Offset < request->Length) {
        error = Exchange();
        LastError = error;
        // The callback hears the first exchange even if it failed and will be retried, so an error
        // passed here is not yet the transaction's result.
        if (request->Callback && !heard) {
            heard = true;
            request->Callback(error, request);
        }
        if (error != Success) {
            // Offset and CurrentChunk are untouched, so the retry repeats the same chunk. Retries
            // of 3 allows three exchanges in total; 0 and 1 both allow just one.
            if (++attempts >= request->Retries)
                break;
            continue;
        }
        qCDebug(lcWire).noquote() << "registers" << request->ReadBuffer.toHex(' ');
        // With Length 100 and ChunkBytes 60 the chunks are 60 and 40 bytes, and the 40 ends the
        // loop here. With Length 120 the second full chunk brings Offset to 120 and the loop
        // condition ends it.
        if (request->CurrentChunk != request->ChunkBytes)
            break; // the last, short chunk is done
        request->Offset += request->CurrentChunk;
        attempts = 0;
        if (request->Offset + request->CurrentChunk > request->Length)
            request->CurrentChunk = request->Length - request->Offset;
    }
    LastError = error;
    return error;
}

QByteArray ModbusClient::BuildFrame(TRequest *request) const
{
    request->WriteBuffer.clear();
    // Without Data, or with a chunk below one word, WriteBuffer stays empty and the frame carries
    // no register bytes.
    if (request->Data && request->CurrentChunk >= 4 &&
        request->Offset + request->CurrentChunk <= request->Length)
        request->WriteBuffer = WordsToBytes(request->Data, request->Offset, request->CurrentChunk);

    QByteArray frame;
    frame.append(char(request->Device->Address));
    frame.append(char(request->Function));
    // Offset counts bytes and a register has two: StartRegister 100 at Offset 60 addresses
    // register 130.
    AppendBigEndian16(frame, quint16(request->StartRegister + request->Offset / 2));
    AppendBigEndian16(frame, quint16(request->CurrentChunk / 2));
    switch (request->Function) {
    case 2:
    case 3:
    case 4:
        break;
    case 6: // write single register: the value takes the place of the count
        if (request->WriteBuffer.size() >= 2)
            frame.replace(4, 2, request->WriteBuffer.left(2));
        break;
    case 16:
        frame.append(char(request->WriteBuffer.size()));
        frame.append(request->WriteBuffer);
        break;
    default:
        frame.append(request->WriteBuffer);
        break;
    }
    // The CRC covers everything appended so far, so it has to come last. It goes low byte first,
    // unlike the address and count fields.
    const quint16 crc = Crc16::Modbus(frame);
    frame.append(char(crc & 0xFF));
    frame.append(char(crc >> 8));
    return frame;
}

QList<QByteArray> ModbusClient::SplitIntoPackets(const QByteArray &frame, int packetSize)
{
    QList<QByteArray> packets;
    if (packetSize < 2)
        return packets;
    // One byte of each packet is the length. At packetSize 64 a 70-byte frame becomes two packets,
    // with length bytes 63 and 7, the second padded with 56 zeros.
    const int payload = packetSize - 1;
    for (int position = 0; position < frame.size(); position += payload) {
        const QByteArray part = frame.mid(position, payload);
        QByteArray packet(1, char(part.size()));
        packet.append(part);
        packet.append(packetSize - packet.size(), '\0');
        packets << packet;
    }
    return packets;
}

uint32_t ModbusClient::SendRequest(QIODevice *device)
{
    const QByteArray frame = BuildFrame(CurrentRequest);
    const int packetSize = CurrentRequest->PacketSize;
    // A packetSize of 0 means a transport without packets: the bare frame is written in one piece.
    const QList<QByteArray> packets =
        packetSize == 0 ? QList<QByteArray>{frame} : SplitIntoPackets(frame, packetSize);
    if (packets.isEmpty())
        return PortWriteError; // a one-byte packet cannot carry any frame byte
    for (const QByteArray &packet : packets) {
        qCDebug(lcWire).noquote() << "modbus >" << packet.toHex(' ');
        // A write that returns -1 also lands here, and the remaining packets are not sent.
        if (device->write(packet) < packet.size())
            return PortWriteError;
    }
    return Success;
}

// The checks run from the outside in: the CRC comes first, because address, function and exception
// code mean nothing in a damaged frame.
uint32_t ModbusClient::ParseFrame(const QByteArray &frame, quint8 address, quint8 function,
                                  QByteArray &registers)
{
    // Cleared before any check, so a rejected reply cannot leave the registers of an earlier one
    // behind.
    registers.clear();
    // Five bytes is the least: address, function, one more byte and the CRC. An exception reply
    // has exactly this size, and the reads of byte 2 below rely on it.
    if (frame.size() <= 4)
        return ReceiveFrameError;
    const int bodySize = frame.size() - 2;
    const quint16 crc = quint16(quint8(frame.at(bodySize)) | quint8(frame.at(bodySize + 1)) << 8);
    if (crc != Crc16::Modbus(reinterpret_cast<const quint8 *>(frame.constData()), bodySize))
        return ReceiveFrameError;
    if (quint8(frame.at(0)) != address)
        return WrongAddress;
    const quint8 replyFunction = quint8(frame.at(1));
    // An exception reply repeats the function with the top bit set: 0x83 answers function 3.
    if ((replyFunction & ~ExceptionFlag) != function)
        return WrongFunction;
    if (replyFunction & ExceptionFlag) {
        // An exception code of 0 would read as success with no data.
        const quint8 exception = quint8(frame.at(2));
        return exception != 0 ? exception : InvalidResponseContent;
    }
    if (IsRegisterRead(function)) {
        const int byteCount = quint8(frame.at(2));
        // Address, function and count make the 3: two registers give a count of 4 and a body of 7
        // bytes.
        if (bodySize != byteCount + 3)
            return InvalidResponseContent;
        registers = frame.mid(3, byteCount);
        return Success;
    }
    if (function == 6 || function == 16)
        return Success; // the echo is not compared
    return WrongFunction;
}

// Here frame is the part to check, while block is everything received; the extension gets the
// block. If it turns the error into Success, ReadBuffer is still empty and StoreReply leaves Data
// alone.
uint32_t ModbusClient::ParseReply(TRequest *request, const QByteArray &frame, QByteArray &block)
{
    uint32_t result = ParseFrame(frame, request->Device->Address, request->Function, request->ReadBuffer);
    // A register read answered with another count would leave the caller's words stale.
    if (result == Success && IsRegisterRead(request->Function) && request->Data &&
        request->ReadBuffer.size() != request->CurrentChunk)
        result = InvalidResponseContent;
    // Vendor functions answer with raw bytes; their user decides what they mean.
    if (result == ReceiveFrameError && request->ProtocolExtentension)
        request->ProtocolExtentension(result, block);
    return result;
}

void ModbusClient::StoreReply(TRequest *request)
{
    // Write replies leave ReadBuffer empty, so the size comparison also keeps them from touching
    // Data.
    if (request->Data && request->CurrentChunk >= 4 && request->ReadBuffer.size() == request->CurrentChunk &&
        request->Offset + request->CurrentChunk <= request->Length)
        BytesToWords(request->ReadBuffer, request->Data, request->Offset);
}

uint32_t ModbusClient::ReceiveReply(QIODevice *device)
{
    TRequest *request = CurrentRequest;
    request->ReadBuffer.clear();
    // Takes what is there now and does not wait, so the transport must let the answer arrive
    // before calling this.
    const qint64 available = device->bytesAvailable();
    QByteArray block = available > 0 ? device->read(available) : QByteArray();
    qCDebug(lcWire).noquote() << "modbus <" << block.toHex(' ');
    if (block.isEmpty())
        return ReceiveFrameError; // no answer at all is not offered to the extension

    uint32_t result = ReceiveFrameError;
    const int packetSize = request->PacketSize;
    if (packetSize == 0) {
        result = ParseReply(request, block, block);
    } else {
        for (int position = 0; position < block.size(); position += packetSize) {
            const QByteArray packet = block.mid(position, packetSize);
            // With a length byte of 9 in a 64-byte packet, bytes 1 to 9 are the frame and the zero
            // filler is dropped before the CRC check.
            const int length = quint8(packet.at(0));
            // A length byte that does not fit its packet: the whole packet is the frame.
            const QByteArray frame = length < packet.size() ? packet.mid(1, length) : packet;
            result = ParseReply(request, frame, block);
        }
    }
    if (result == Success)
        StoreReply(request);
    return result;
}
