// Replies to whole Modbus transactions as the tag's SRAM delivers them: 64-byte
// packets with a length byte, register reads in several chunks, and the
// vendor functions whose raw answers go through the extension path into the
// archive image. Each exchange takes a length byte and that many reply bytes.

#include "FuzzSupport.h"

#include "modbus/ModbusClient.h"
#include "model/ArcStruct.h"
#include "model/RegisterMap.h"
#include "model/StatisticsBlock.h"

#include <QBuffer>
#include <QCoreApplication>

#include <memory>

namespace {

class ReplayClient : public ModbusClient
{
    Q_OBJECT
public:
    ReplayClient(const uint8_t *data, size_t size) : data(data), size(size) {}

    // As the archive download does with a vendor answer: one quarter block.
    void OnExtension(uint32_t &error, QByteArray &answer)
    {
        error = StoreQuarter(*archive, quarter++, answer) ? Success : InvalidResponseContent;
    }

public:
    std::unique_ptr<VialtoDataStruct::ArcStruct> archive = std::make_unique<VialtoDataStruct::ArcStruct>();

protected:
    uint32_t Exchange() override
    {
        QBuffer request;
        request.open(QIODevice::WriteOnly);
        uint32_t result = SendRequest(&request);
        if (result == Success) {
            const quint8 length = Fuzz::TakeByte(data, size);
            QByteArray reply(reinterpret_cast<const char *>(data), int(qMin<size_t>(length, size)));
            data += reply.size();
            size -= size_t(reply.size());
            QBuffer device(&reply);
            device.open(QIODevice::ReadOnly);
            result = ReceiveReply(&device);
        }
        return result;
    }

private:
    const uint8_t *data;
    size_t size;
    quint32 quarter = 0;
};

struct Case
{
    quint8 function;
    RegisterMap::Area area;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const Case cases[] = {
        {RegisterMap::ReadInputRegisters, RegisterMap::State},
        {RegisterMap::ReadHoldingRegisters, RegisterMap::ProfileSettings},
        {RegisterMap::ReadHoldingRegisters, RegisterMap::Factory},
        {RegisterMap::WriteMultipleRegisters, RegisterMap::AlarmSettings},
        {RegisterMap::ReadArchiveQuarter, {0, 32, 0, 2}},
        {RegisterMap::ReadStatisticsQuarter, {0, 32, 0, 2}},
    };
    const Case &c = cases[Fuzz::TakeByte(data, size) % (sizeof cases / sizeof cases[0])];
    ReplayClient client(data, size);
    ModbusClient::TDevice device;
    const bool vendor = c.function >= RegisterMap::ReadArchiveQuarter;
    QVector<quint32> words(vendor ? 0 : c.area.count / 2);
    ModbusClient::TRequest request(&device, vendor ? nullptr : words.data(), vendor ? 0 : c.area.count * 2,
                                   c.function, c.area.start, c.area.perExchange, c.area.attempts,
                                   RegisterMap::PacketSize);
    if (vendor)
        request.ProtocolExtentension = [&client](uint32_t &error, QByteArray &answer) {
            client.OnExtension(error, answer);
        };
    // A vendor download asks block after block, as the download does.
    for (int i = 0; i < (vendor ? 8 : 1); ++i)
        client.Transaction(&request);
    for (int slot = 0; slot < UsedSlots(*client.archive); ++slot)
        DecodeStatisticsBlock(client.archive->blocks[slot]);
    return 0;
}

#include "modbus_reply.moc"
