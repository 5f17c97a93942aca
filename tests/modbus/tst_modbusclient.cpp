/*
 * Runs Modbus transactions against a scripted device and checks the bytes sent, the words stored
 * and the code returned. The device records the packets written to it and answers from queued
 * blocks or from a responder function, while the transport on top of it counts exchanges. Table
 * tests come in pairs: a function ending in _data fills the rows, and Qt Test calls its partner
 * once per row. Tests that run a transaction build their own device and transport, so a leftover
 * reply or count does not reach the next row.
 */
#include "ScriptedDevice.h"
#include "ScriptedTransport.h"
#include "base/Crc16.h"
#include "modbus/ModbusClient.h"
#include "resources/Resources.h"

#include <QTest>
#include <QTranslator>
#include <QVector>

namespace {
// Destinations are filled with this value before a transaction, so a word the client did not store
// can be told from one it did.
constexpr quint32 Untouched = 0xDEADBEEF;
constexpr quint32 Guard = 0xCAFEF00D; // the word just past the caller's array

// fromHex skips characters that are not hex digits, so the literals may hold a space to set the
// CRC apart.
QByteArray Hex(const char *hex)
{
    return QByteArray::fromHex(hex);
}

// One 64-byte pass-through packet: length byte, frame, zero filler.
QByteArray Packet(const QByteArray &frame)
{
    // The frame must fit in 63 bytes, since the length byte takes one of the 64. The 9-byte
    // GoodReply becomes 09, the frame and 54 zeros. Longer frames are not split here.
    QByteArray packet = char(frame.size()) + frame;
    packet.append(64 - packet.size(), '\0');
    return packet;
}

// The CRC goes low byte first, the opposite of register values: 0x0A84 is appended as 84 0A.
QByteArray WithCrc(QByteArray frame)
{
    const quint16 crc = Crc16::Modbus(frame);
    frame.append(char(crc & 0xFF));
    frame.append(char(crc >> 8));
    return frame;
}

quint16 BigEndian16(const QByteArray &bytes, int at)
{
    // The quint8 casts matter where char is signed: a byte such as 0x84 would turn negative and
    // set the upper bits of the result.
    return quint16(quint8(bytes.at(at)) << 8 | quint8(bytes.at(at + 1)));
}

// The fake logger's registers hold their own address.
QByteArray ReadAnswer(quint8 function, quint16 start, quint16 count)
{
    // The byte count is twice the register count. 22 registers give 44 data bytes and a 49-byte
    // frame; above 29 registers the frame would no longer fit the single packet built below.
    QByteArray frame = Hex("F7") + char(function) + char(2 * count);
    // The low byte is wrapped in a QByteArray because adding two chars would give their integer
    // sum, not two bytes.
    for (quint16 r = start; r < start + count; ++r)
        frame += char(r >> 8) + QByteArray(1, char(r & 0xFF));
    return Packet(WithCrc(frame));
}

// Responder for read requests. The length byte strips the zero filler, then the function is taken
// from byte 1, the start register from bytes 2 and 3 and the count from bytes 4 and 5. The answer
// carries address F7, so it suits requests sent through a link with address 247.
QByteArray FakeLogger(const QByteArray &written)
{
    const QByteArray frame = written.mid(1, quint8(written.at(0)));
    return ReadAnswer(quint8(frame.at(1)), BigEndian16(frame, 2), BigEndian16(frame, 4));
}

// The word the client should store for two registers that hold their own address, the first one in
// the high half: register 100 gives 0x00640065.
quint32 FakeWord(quint16 firstRegister)
{
    return quint32(firstRegister) << 16 | quint16(firstRegister + 1);
}

// "start/count" of every request frame written in 64-byte packets.
QString RequestedRanges(const QList<QByteArray> &written)
{
    // Expects one whole request per packet. A frame spread over two packets would have its second
    // part read as a request of its own.
    QStringList ranges;
    for (const QByteArray &packet : written) {
        const QByteArray frame = packet.mid(1, quint8(packet.at(0)));
        ranges << QString("%1/%2").arg(BigEndian16(frame, 2)).arg(BigEndian16(frame, 4));
    }
    return ranges.join(' ');
}

// Answers a read of two registers: address F7, function 03, 4 data bytes, the word 0x11223344 and
// the CRC.
const QByteArray GoodReply = Hex("F7030411223344DDC9");
// Differs from GoodReply in the last CRC byte alone, so a failure with it comes from the CRC check
// and not from the contents.
const QByteArray BadCrcReply = Hex("F7030411223344DDC8");
} // namespace

// Records what the client hands to a request's two hooks. The lambdas hold a plain pointer to this
// object, so it must outlive the transactions of the requests it is attached to; the tests declare
// it before the request.
class Listener : public QObject
{
    Q_OBJECT
public:
    QList<QPair<uint32_t, ModbusClient::TRequest *>> callbacks;
    QByteArrayList extensionData;
    int extensionAnswer = -1; // -1: leave the code as the client set it

    void Attach(ModbusClient::TRequest &request)
    {
        request.Callback = [this](uint32_t error, ModbusClient::TRequest *r) { OnCallback(error, r); };
    }
    void AttachExtension(ModbusClient::TRequest &request)
    {
        request.ProtocolExtentension = [this](uint32_t &error, QByteArray &data) { OnExtension(error, data); };
    }
    void OnCallback(uint32_t error_code, ModbusClient::TRequest *prequest)
    {
        callbacks << qMakePair(error_code, prequest);
    }
    void OnExtension(uint32_t &error_code, QByteArray &data)
    {
        // Stored before the answer is chosen, so a call that leaves the code alone is counted too.
        extensionData << data;
        if (extensionAnswer >= 0)
            error_code = uint32_t(extensionAnswer);
    }
};

class TestModbusClient : public QObject
{
    Q_OBJECT
    ModbusClient::TDevice link; // address 247

private slots:
    void requestFrames_data()
    {
        // Length is in bytes and chunkRegisters in 16-bit registers, so 32 bytes and 16 registers
        // describe a single exchange. A packetSize of 0 sends the bare frame, with neither length
        // byte nor filler.
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("function");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("chunkRegisters");
        QTest::addColumn<QVector<quint32>>("words");
        QTest::addColumn<int>("packetSize");
        QTest::addColumn<QByteArray>("frame");

        QTest::newRow("16 holding registers from 100")
            << 247 << 3 << 100 << 32 << 16 << QVector<quint32>() << 0 << Hex("F7030064001011 4F");
        QTest::newRow("CRC 0A84 sent low byte first")
            << 1 << 3 << 0 << 2 << 1 << QVector<quint32>() << 0 << Hex("010300000001840A");
        QTest::newRow("state read in one packet")
            << 247 << 4 << 0 << 44 << 22 << QVector<quint32>() << 64 << Packet(Hex("F70400000016 6552"));
        QTest::newRow("write multiple registers, words most significant byte first")
            << 247 << 16 << 10 << 4 << 2 << QVector<quint32>{0x11223344} << 0
            << Hex("F710000A00020411223344DFAE");
        // The word 0xABCD1234 covers two registers, but this function carries one value: ABCD is
        // sent and 1234 is not.
        QTest::newRow("write single register takes the word's high half")
            << 247 << 6 << 10 << 4 << 2 << QVector<quint32>{0xABCD1234} << 0 << Hex("F706000AABCD03FB");
        // With no length given, the count comes from the packet: 64 bytes are 32 registers, 0x20
        // in the frame.
        QTest::newRow("length 0 is one packet: 32 registers")
            << 247 << 0x20 << 5 << 0 << 0 << QVector<quint32>() << 64 << Packet(Hex("F72000050020 8542"));
    }
    void requestFrames()
    {
        QFETCH(int, address);
        QFETCH(int, function);
        QFETCH(int, start);
        QFETCH(int, length);
        QFETCH(int, chunkRegisters);
        QFETCH(QVector<quint32>, words);
        QFETCH(int, packetSize);
        QFETCH(QByteArray, frame);

        ScriptedDevice device;
        ScriptedTransport client(&device);
        ModbusClient::TDevice otherLink{quint8(address), 15};
        // Rows without words are reads. They can pass a null destination because no reply arrives
        // to be stored. The single attempt keeps the written list at one entry.
        ModbusClient::TRequest request(&otherLink, words.isEmpty() ? nullptr : words.data(), length,
                                       quint8(function), quint16(start), quint16(chunkRegisters), 1, quint8(packetSize));
        client.Transaction(&request); // no answer: only the request matters here
        QCOMPARE(device.written.size(), 1);
        QCOMPARE(device.written.first().toHex(' '), frame.toHex(' '));
    }

    void packets_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<int>("packetSize");
        QTest::addColumn<QByteArrayList>("packets");

        QByteArray seventy;
        for (int i = 0; i < 70; ++i)
            seventy += char(i + 1);
        // A 64-byte packet carries 63 frame bytes. 70 bytes split into 63 and 7, and the second
        // packet is length byte 07, 7 bytes and 56 zeros.
        QTest::newRow("70-byte frame in two packets")
            << seventy << 64
            << QByteArrayList{char(0x3F) + seventy.left(63),
                              char(0x07) + seventy.mid(63) + QByteArray(56, '\0')};
        // The boundary case: a frame of exactly 63 bytes must not be followed by an empty second
        // packet.
        QTest::newRow("63 bytes fill one packet")
            << seventy.left(63) << 64 << QByteArrayList{char(0x3F) + seventy.left(63)};
        QTest::newRow("8-byte frame with 55 filler bytes")
            << Hex("F704000000166552") << 64
            << QByteArrayList{Hex("08F704000000166552") + QByteArray(55, '\0')};
        // The length byte takes the whole packet, leaving no room for the frame, so the result is
        // an empty list.
        QTest::newRow("a one-byte packet carries nothing") << seventy << 1 << QByteArrayList();
    }
    void packets()
    {
        QFETCH(QByteArray, frame);
        QFETCH(int, packetSize);
        QFETCH(QByteArrayList, packets);
        QCOMPARE(ModbusClient::SplitIntoPackets(frame, packetSize), packets);
    }

    void longWriteTravelsInTwoPackets()
    {
        // 30 registers: 7 header bytes, 60 data bytes and the CRC make a 69-byte frame.
        ScriptedDevice device;
        // The empty block goes with the first packet, when the device has half a frame and nothing
        // to say. The acknowledgement follows the second packet and repeats the start register
        // 0x0064 and the count 0x001E.
        device.QueueReply(QByteArray());
        device.QueueReply(Packet(WithCrc(Hex("F7100064001E"))));
        ScriptedTransport client(&device);
        // The multiples run up to 0x0F1E2D3C with no carry between bytes, so the four bytes of a
        // word all differ and a swapped byte order shows up.
        QVector<quint32> words(15);
        for (int i = 0; i < words.size(); ++i)
            words[i] = 0x01020304u * quint32(i + 1);
        ModbusClient::TRequest request(&link, words.data(), 60, 16, 100, 30, 1);

        QCOMPARE(client.Transaction(&request), 0u);
        QCOMPARE(device.written.size(), 2);
        QCOMPARE(device.written[0].size(), 64);
        QCOMPARE(device.written[1].size(), 64);
        QCOMPARE(int(device.written[0].at(0)), 0x3F);
        QCOMPARE(int(device.written[1].at(0)), 6);
        // Joins the payloads without the two length bytes. The second packet adds 6 bytes, 63 + 6
        // = 69, and its 57 filler bytes are left out.
        const QByteArray frame = device.written[0].mid(1) + device.written[1].mid(1, 6);
        // The last header byte, 3C, is the data byte count: 30 registers of 2 bytes make 60.
        QByteArray expected = Hex("F7100064001E3C");
        for (quint32 word : words)
            expected += QByteArray(1, char(word >> 24)) + char(word >> 16) + char(word >> 8) + char(word);
        QCOMPARE(frame.toHex(' '), WithCrc(expected).toHex(' '));
    }

    void shortWriteGives25()
    {
        ScriptedDevice device;
        // Accepting 10 bytes is less than one 64-byte packet, so the write falls short on each
        // attempt. Code 25 is returned after the three attempts the request allows.
        device.SetWriteLimit(10);
        ScriptedTransport client(&device);
        ModbusClient::TRequest request(&link, nullptr, 4, 3, 100, 2, 3);
        QCOMPARE(client.Transaction(&request), 25u);
        QCOMPARE(client.exchanges, 3);
    }

    void chunking_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("chunkRegisters");
        QTest::addColumn<QString>("requests");

        // 240 bytes are 120 registers. Seven chunks of 16 cover 112 of them, so the last request
        // starts at 100 + 112 = 212 and asks for the remaining 8.
        QTest::newRow("240 bytes: seven chunks of 32 bytes and one of 16")
            << 100 << 240 << 16 << "100/16 116/16 132/16 148/16 164/16 180/16 196/16 212/8";
        QTest::newRow("256 bytes: eight chunks of 32 bytes")
            << 100 << 256 << 16 << "100/16 116/16 132/16 148/16 164/16 180/16 196/16 212/16";
        QTest::newRow("44 bytes in one exchange") << 0 << 44 << 22 << "0/22";
        // The count is cut to what the caller asked for: 16 bytes are 8 registers, although the
        // chunk allows 16.
        QTest::newRow("shorter than one chunk") << 100 << 16 << 16 << "100/8";
    }
    void chunking()
    {
        QFETCH(int, start);
        QFETCH(int, length);
        QFETCH(int, chunkRegisters);
        QFETCH(QString, requests);

        ScriptedDevice device;
        device.SetResponder(FakeLogger);
        ScriptedTransport client(&device);
        // One word more than the request covers. It holds the guard, which changes if a chunk is
        // stored past the requested length.
        QVector<quint32> data(length / 4 + 1, Untouched);
        data.last() = Guard;
        ModbusClient::TRequest request(&link, data.data(), length, 3, quint16(start), quint16(chunkRegisters),
                                       1);

        QCOMPARE(client.Transaction(&request), 0u);
        QCOMPARE(RequestedRanges(device.written), requests);
        // Word k comes from registers start + 2k and the one after it. With 16-register chunks,
        // word 8 is the first of the second chunk and must hold 0x00740075 for registers 116 and
        // 117, so a chunk stored at the wrong offset is caught.
        for (int k = 0; k < length / 4; ++k)
            QCOMPARE(data[k], FakeWord(quint16(start + 2 * k)));
        QCOMPARE(data.last(), Guard);
    }

    void replies_data()
    {
        QTest::addColumn<int>("packetSize");
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<uint>("code");

        QTest::newRow("good reply") << 64 << Packet(GoodReply) << 0u;
        QTest::newRow("good reply without packets") << 0 << GoodReply << 0u;
        // The block may end right after the frame: 10 bytes are enough when the length byte says
        // 9.
        QTest::newRow("short block holding a whole packet") << 64 << char(9) + GoodReply << 0u;
        QTest::newRow("second packet good, the last one counts")
            << 64 << Packet(BadCrcReply) + Packet(GoodReply) << 0u;
        QTest::newRow("empty") << 64 << QByteArray() << 26u;
        QTest::newRow("empty without packets") << 0 << QByteArray() << 26u;
        QTest::newRow("four bytes") << 64 << Packet(Hex("F7030411")) << 26u;
        QTest::newRow("length byte 0") << 64 << Packet(GoodReply).replace(0, 1, Hex("00")) << 26u;
        QTest::newRow("bad CRC") << 64 << Packet(BadCrcReply) << 26u;
        QTest::newRow("bad CRC without packets") << 0 << BadCrcReply << 26u;
        // Address and function mismatches have codes of their own, 27 and 28, apart from 26 for a
        // frame that could not be received.
        QTest::newRow("wrong address") << 64 << Packet(Hex("F8030411223344 22C9")) << 27u;
        QTest::newRow("wrong function") << 64 << Packet(Hex("F7040411223344 DC7E")) << 28u;
        // Function 83 is 03 with the top bit set, the Modbus mark of an exception; the byte after
        // it becomes the returned code.
        QTest::newRow("exception 02") << 64 << Packet(Hex("F7830220C3")) << 2u;
        // Passing exception code 0 through would read as success, so it is reported as 32.
        QTest::newRow("exception 00") << 64 << Packet(Hex("F78300A102")) << 32u;
        // The byte count says 4 but 3 data bytes precede the CRC. Trusting the count would take a
        // CRC byte for data.
        QTest::newRow("byte count larger than the frame") << 64 << Packet(Hex("F70304112233 58DC")) << 32u;
        QTest::newRow("fewer registers than asked for") << 64 << Packet(Hex("F703021122 FC18")) << 32u;
        // 63 is the largest length a 64-byte packet can hold, so 64 is refused even though the
        // block contains a good frame.
        QTest::newRow("length byte 64") << 64 << Packet(GoodReply).replace(0, 1, Hex("40")) << 26u;
        QTest::newRow("length byte FF") << 64 << Packet(GoodReply).replace(0, 1, Hex("FF")) << 26u;
        // 0x30 announces 48 bytes while 9 follow, so the length must be checked against the block
        // as well as the packet size.
        QTest::newRow("length byte past a short block") << 64 << char(0x30) + GoodReply << 26u;
        // The block is 67 bytes long. The good first packet does not rescue it, because the stray
        // 3 bytes make the whole block invalid.
        QTest::newRow("block not a whole number of packets")
            << 64 << Packet(GoodReply) + Hex("03AABB") << 26u;
    }
    void replies()
    {
        QFETCH(int, packetSize);
        QFETCH(QByteArray, block);
        QFETCH(uint, code);

        ScriptedDevice device;
        device.QueueReply(block);
        ScriptedTransport client(&device);
        quint32 data[2] = {Untouched, Guard};
        ModbusClient::TRequest request(&link, data, 4, 3, 100, 2, 1, quint8(packetSize));

        QCOMPARE(client.Transaction(&request), code);
        // The destination changes on success alone; a rejected reply must leave no partial word
        // behind.
        QCOMPARE(data[0], code == 0 ? 0x11223344u : Untouched);
        QCOMPARE(data[1], Guard);
    }

    void retriesPerChunk_data()
    {
        QTest::addColumn<int>("retries");
        QTest::addColumn<QByteArrayList>("replies");
        QTest::addColumn<uint>("code");
        QTest::addColumn<int>("exchanges");
        QTest::addColumn<QVector<quint32>>("data");

        // The request covers 8 bytes in chunks of 2 registers, so it needs two answers: registers
        // 100 and 101, then 102 and 103.
        const QByteArray first = ReadAnswer(3, 100, 2);
        const QByteArray second = ReadAnswer(3, 102, 2);
        const QByteArray bad = Packet(BadCrcReply);
        const quint32 w0 = FakeWord(100), w1 = FakeWord(102);
        QTest::newRow("one attempt each")
            << 1 << QByteArrayList{first, second} << 0u << 2 << QVector<quint32>{w0, w1};
        QTest::newRow("second chunk recovers on its third attempt")
            << 3 << QByteArrayList{first, bad, bad, second} << 0u << 4 << QVector<quint32>{w0, w1};
        // Two failures occur in all, but one per chunk. If the limit of 2 attempts were counted
        // over the whole transaction, the second chunk would not recover.
        QTest::newRow("attempts start again for every chunk")
            << 2 << QByteArrayList{bad, first, bad, second} << 0u << 4 << QVector<quint32>{w0, w1};
        // One exchange for the first chunk and three for the second make 4. The word already
        // stored stays, so a failed transaction can leave the destination partly filled.
        QTest::newRow("second chunk fails every attempt, first kept")
            << 3 << QByteArrayList{first, bad, bad, bad} << 26u << 4 << QVector<quint32>{w0, Untouched};
        // The good reply stays in the queue: after the first chunk fails for good, the second is
        // not requested.
        QTest::newRow("first chunk fails its only attempt")
            << 1 << QByteArrayList{bad, first} << 26u << 1 << QVector<quint32>{Untouched, Untouched};
        // An exception is retried like a damaged frame, giving 1 + 2 = 3 exchanges, and its own
        // code 2 is what comes back.
        QTest::newRow("exception after the retries")
            << 2 << QByteArrayList{first, Packet(Hex("F7830220C3")), Packet(Hex("F7830220C3"))} << 2u << 3
            << QVector<quint32>{w0, Untouched};
    }
    void retriesPerChunk()
    {
        QFETCH(int, retries);
        QFETCH(QByteArrayList, replies);
        QFETCH(uint, code);
        QFETCH(int, exchanges);
        QFETCH(QVector<quint32>, data);

        ScriptedDevice device;
        for (const QByteArray &reply : replies)
            device.QueueReply(reply);
        ScriptedTransport client(&device);
        QVector<quint32> words{Untouched, Untouched, Guard};
        ModbusClient::TRequest request(&link, words.data(), 8, 3, 100, 2, retries);

        QCOMPARE(client.Transaction(&request), code);
        QCOMPARE(client.exchanges, exchanges);
        QCOMPARE(words.mid(0, 2), data);
        QCOMPARE(words.last(), Guard);
    }

    void extension_data()
    {
        QTest::addColumn<bool>("withExtension");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<uint>("code");
        QTest::addColumn<int>("calls");

        QTest::newRow("bad CRC, no extension") << false << 0 << Packet(BadCrcReply) << 26u << 0;
        QTest::newRow("bad CRC taken over") << true << 0 << Packet(BadCrcReply) << 0u << 1;
        // The extension's code replaces the client's: 26 goes in and 8 comes out.
        QTest::newRow("bad CRC rejected with 8") << true << 8 << Packet(BadCrcReply) << 8u << 1;
        QTest::newRow("extension leaves the code") << true << -1 << Packet(BadCrcReply) << 26u << 1;
        QTest::newRow("wrong address is not offered")
            << true << 0 << Packet(Hex("F803041122334422C9")) << 27u << 0;
        QTest::newRow("good frame is not offered") << true << 8 << Packet(GoodReply) << 0u << 0;
        // An empty answer ends with 26 just as a bad CRC does, yet the extension is not called.
        // The returned code alone therefore does not tell whether a block was offered.
        QTest::newRow("no answer is not offered") << true << 0 << QByteArray() << 26u << 0;
    }
    void extension()
    {
        QFETCH(bool, withExtension);
        QFETCH(int, answer);
        QFETCH(QByteArray, block);
        QFETCH(uint, code);
        QFETCH(int, calls);

        ScriptedDevice device;
        device.QueueReply(block);
        ScriptedTransport client(&device);
        Listener listener;
        listener.extensionAnswer = answer;
        quint32 data[2] = {Untouched, Guard};
        ModbusClient::TRequest request(&link, data, 4, 3, 100, 2, 1);
        if (withExtension)
            listener.AttachExtension(request);

        QCOMPARE(client.Transaction(&request), code);
        QCOMPARE(listener.extensionData.size(), calls);
        // The extension sees the block as received, with length byte and filler, and not the frame
        // cut out of it.
        if (calls)
            QCOMPARE(listener.extensionData.first(), block); // the whole received block
        QCOMPARE(data[1], Guard);
    }

    void vendorReplyHandedOverOncePerExchange()
    {
        // The archive functions answer with 64 raw bytes and no Modbus framing.
        QByteArray raw(64, '\0');
        // The bytes run from A0 to DF. Read as a length byte, A0 is 160, above the 63 a packet can
        // hold, so the block cannot pass as a Modbus frame and success has to come from the
        // extension.
        for (int i = 0; i < raw.size(); ++i)
            raw[i] = char(0xA0 + i);
        ScriptedDevice device;
        device.SetResponder([&](const QByteArray &) { return raw; });
        ScriptedTransport client(&device);
        Listener listener;
        listener.extensionAnswer = 0;
        ModbusClient::TRequest request(&link, nullptr, 0, 0x21, 0, 0, 1);
        listener.AttachExtension(request);

        QCOMPARE(client.Transaction(&request), 0u);
        // The same request is sent again to show that it can be reused and that the hook stays
        // attached.
        QCOMPARE(client.Transaction(&request), 0u);
        QCOMPARE(client.exchanges, 2);
        QCOMPARE(listener.extensionData, (QByteArrayList{raw, raw}));
    }

    void callbackHeardOncePerTransaction()
    {
        ScriptedDevice device;
        device.SetResponder(FakeLogger);
        ScriptedTransport client(&device);
        Listener listener;
        QVector<quint32> data(3);
        // 12 bytes in chunks of 2 registers take three exchanges. The two attempts per chunk
        // matter in the second half, where the first reply is bad.
        ModbusClient::TRequest request(&link, data.data(), 12, 3, 100, 2, 2);
        listener.Attach(request);

        QCOMPARE(client.Transaction(&request), 0u);
        QCOMPARE(client.exchanges, 3);
        QCOMPARE(listener.callbacks.size(), 1);
        QCOMPARE(listener.callbacks.first(), qMakePair(uint32_t(0), &request));

        // A failed first exchange is what the receiver hears.
        device.QueueReply(Packet(BadCrcReply));
        // The queued bad reply is served ahead of the responder, and the retry then succeeds. The
        // transaction returns 0 while the callback hears 26, so the two codes need not agree.
        QCOMPARE(client.Transaction(&request), 0u);
        QCOMPARE(listener.callbacks.size(), 2);
        QCOMPARE(listener.callbacks.last(), qMakePair(uint32_t(26), &request));
    }

    void errorTexts_data()
    {
        QTest::addColumn<uint>("code");
        QTest::addColumn<QString>("russian");
        QTest::addColumn<QString>("english");

        // The table stays Russian; only the fallback for unknown codes follows the language.
        QTest::newRow("0") << 0u << "Успешно"
                           << "Успешно";
        QTest::newRow("2") << 2u << "Неверный адрес данных"
                           << "Неверный адрес данных";
        // Codes 7 and 15 show the same Russian word as the fallback but are table entries: their
        // text does not change when the English catalogue is installed.
        QTest::newRow("7") << 7u << "Ошибка"
                           << "Ошибка";
        QTest::newRow("15") << 15u << "Ошибка"
                            << "Ошибка";
        QTest::newRow("26") << 26u << "Ошибка Modbus: Ошибка приема кадра"
                            << "Ошибка Modbus: Ошибка приема кадра";
        QTest::newRow("40") << 40u << "Ошибка чтения NTAG: Ошибка чтения UID"
                            << "Ошибка чтения NTAG: Ошибка чтения UID";
        QTest::newRow("41") << 41u << "Ошибка"
                            << "Error";
        // The highest unsigned value must reach the fallback too, which would fail if the code
        // were used as a signed table index.
        QTest::newRow("largest") << 0xFFFFFFFFu << "Ошибка"
                                 << "Error";
    }
    void errorTexts()
    {
        QFETCH(uint, code);
        QFETCH(QString, russian);
        QFETCH(QString, english);

        QCOMPARE(ModbusClient::ErrorText(code), russian);
        // The catalogue lives under a resource path, so the resources are initialised before it is
        // loaded.
        Resources::init();
        QTranslator catalogue;
        QVERIFY(catalogue.load("TevrokVialto_en", ":/translations"));
        QVERIFY(QCoreApplication::installTranslator(&catalogue));
        QCOMPARE(ModbusClient::ErrorText(code), english);
        QCoreApplication::removeTranslator(&catalogue);
        // Checking again after the removal shows that the fallback is translated on each call and
        // not kept from an earlier one.
        QCOMPARE(ModbusClient::ErrorText(code), russian);
    }
};

// The guiless main still creates a QCoreApplication, which installing the translator relies on.
QTEST_GUILESS_MAIN(TestModbusClient)
#include "tst_modbusclient.moc"
