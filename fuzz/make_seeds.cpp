// Writes the seed corpora of the fuzz targets into DIR/<target>/, from the
// same fixture builders as the tests: good logger files, blocks, frames and
// packets of each model, so that the fuzzers start from what loggers send.
//
//   fuzz-seeds DIR

#include "LoggerFixtures.h"

#include "base/Crc16.h"
#include "model/LoggerFile.h"
#include "model/RegisterMap.h"
#include "session/SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

#include <memory>

using namespace LoggerFixtures;

namespace {
// Set by main before the seed functions run, since Seed builds its paths on it.
QString root;

// Creates the target's directory when needed and overwrites a file of the same name, so the
// program can be run again on the same DIR.
void Seed(const QString &target, const QString &name, const QByteArray &bytes)
{
    QDir().mkpath(root + "/" + target);
    QFile file(root + "/" + target + "/" + name);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

QByteArray Sealed(QByteArray frame)
{
    // The checksum goes out low byte first, as Modbus RTU sends it: 0x1234 is appended as 34 12.
    const quint16 crc = Crc16::Modbus(frame);
    return frame + char(crc & 0xFF) + char(crc >> 8);
}

// A register-read reply carrying `data`.
QByteArray ReadReply(quint8 function, const QByteArray &data)
{
    // The count is a single byte, so data can hold at most 255 bytes. Sealed adds the checksum
    // last, over the address, function, count and data.
    return Sealed(QByteArray(1, char(RegisterMap::SlaveAddress)) + char(function) + char(data.size()) + data);
}

// One 64-byte SRAM packet: the length byte, the frame, zero filler.
QByteArray Packet(const QByteArray &frame)
{
    // The length byte counts the frame without the filler. A reply with 32 data bytes is a 37-byte
    // frame, so 26 zeros follow. The last argument cuts a longer result, which keeps the packet
    // size fixed.
    return (QByteArray(1, char(frame.size())) + frame).leftJustified(RegisterMap::PacketSize, '\0', true);
}

// An exchange of the replay target: a length byte and the reply.
QByteArray Exchange(const QByteArray &reply)
{
    return QByteArray(1, char(reply.size())) + reply;
}

// A reader answer of the tag target.
QByteArray Answer(const QByteArray &bytes)
{
    // An empty answer becomes a lone zero byte.
    return QByteArray(1, char(bytes.size())) + bytes;
}

void ModbusSeeds()
{
    const QByteArray state = Bytes(State(ModelNfcAlarm));
    Seed("modbus_frame", "state", QByteArray(1, 1) + ReadReply(RegisterMap::ReadInputRegisters, state));
    // A Modbus exception reply repeats the function code with its high bit set, so 0x83 answers
    // function 0x03.
    Seed("modbus_frame", "exception", QByteArray(1, 0) + Sealed(QByteArray::fromHex("F78302")));
    Seed("modbus_frame", "write", QByteArray(1, 2) + Sealed(QByteArray::fromHex("F71000640010")));

    Seed("modbus_reply", "state",
         QByteArray(1, 0) + Exchange(Packet(ReadReply(RegisterMap::ReadInputRegisters, state))));
    QByteArray settings(1, 1);
    const QByteArray image = Bytes(Settings(ModelNfcProfile));
    // Offsets 0 to 320 make 11 replies. Where a chunk would run past the end of the image, mid
    // returns fewer bytes and ReadReply writes the smaller count.
    for (int offset = 0; offset < 336; offset += 32)
        settings += Exchange(Packet(ReadReply(RegisterMap::ReadHoldingRegisters, image.mid(offset, 32))));
    Seed("modbus_reply", "settings", settings);
    QByteArray archive(1, 4);
    QByteArray statistics(1, 5);
    const ArcBlock data = DataBlock(ModelNfcAlarm, 1, 1709294400, 10, 100);
    const ArcBlock stats = StatisticsBlock(1);
    // Each block is sent as four exchanges in order. The quarters go in as they are, without the
    // register-read frame or packet used above.
    for (int i = 0; i < 4; ++i) {
        archive += Exchange(Quarter(data, i));
        statistics += Exchange(Quarter(stats, i));
    }
    Seed("modbus_reply", "archive", archive);
    Seed("modbus_reply", "statistics", statistics);
}

void TagSeeds()
{
    // Eight bytes and two zeros make the length byte 10. The two answers below have the same
    // two-byte tail and come to 14 and 66.
    const QByteArray version = Answer(QByteArray::fromHex("0004040502021503") + QByteArray(2, '\0'));
    const QByteArray pages = Answer(QByteArray(4 * 2 + 4, '\x04') + QByteArray(2, '\0'));
    const QByteArray sram = Answer(QByteArray(64, '\x08') + QByteArray(2, '\0'));
    Seed("tag_answers", "plus-2k",
         version + pages + Answer(QByteArray(14, '\0')) + Answer(QByteArray(6, '\0')) + version + sram +
             Answer(QByteArray::fromHex("9000")) + Answer(QByteArray::fromHex("0A")) + Answer({}) +
             Answer(QByteArray::fromHex("0A")));
}

void FileSeeds()
{
    // Mode byte 1 sets only bit 0, so the logger_file target treats the volume as settings-only
    // and stops after loading it.
    for (quint32 model : {ModelUsb, ModelUsbAlarm, ModelUsbProfile})
        Seed("logger_file", QStringLiteral("settings-%1").arg(model), QByteArray(1, 1) + SettingsBin(model));
    const FileHeader header = HeaderFor(ModelUsbAlarm);
    const ArcBlock data = DataBlock(ModelUsbAlarm, 1, 1709294400, 10, 120);
    Statistics statistics;
    // The session and value count repeat the 1 and 120 given to DataBlock, so that both blocks
    // describe the same recording.
    statistics.session = 1;
    statistics.valuesCount = 120;
    statistics.lastBlock = 1;
    // Only the blocks and the first erased slot: the rest adds nothing but size.
    Seed("logger_file", "archive-alarm",
         QByteArray(1, 0) + ArchiveBin(header, {data, StatisticsBlock(statistics)}).left(512 + 3 * 256));
    // The section of a saved NFC-A download with one statistics block (mode 2: after a fixed archive).
    VialtoDataStruct::StateStruct state = State(ModelNfcAlarm);
    auto archive = std::make_unique<VialtoDataStruct::ArcStruct>();
    auto statisticsImage = std::make_unique<VialtoDataStruct::ArcStruct>();
    // The block takes slot 0 and the count becomes 1, while the archive image stays without
    // blocks.
    statisticsImage->blocks[statisticsImage->count++] = StatisticsBlock(statistics);
    state.model = ModelNfcAlarm;
    // Only the part after the archive is stored. With mode bit 1 set, the target first writes its
    // own archive of LoggerFile::ArchiveSize bytes, so the two join into a complete file. That
    // archive is for ModelNfcAlarm too, hence the same model here.
    Seed("logger_file", "saved-nfc-section",
         QByteArray(1, 2) + EncodeSavedNfcDownload(Settings(ModelNfcAlarm), state, *archive, *statisticsImage)
                                .mid(LoggerFile::ArchiveSize));
}

void BlockSeeds()
{
    for (quint32 model : {ModelUsbAlarm, ModelNfcProfile}) {
        Statistics statistics;
        statistics.session = 2;
        statistics.valuesCount = 3;
        statistics.violations = {Violation(1709294400, 30, 1), Violation(1709298000, 10, 0)};
        const QVector<ArcBlock> blocks{
            DataBlock(model, 2, 1709294400, 10, {{700}, {900, false, false, 1}, {300}}),
            StatisticsBlock(statistics)};
        // The target takes this byte modulo 16 as the model and copies the rest straight into the
        // image, so the blocks must follow without separators: data first, then statistics.
        QByteArray bytes(1, char(model));
        for (const ArcBlock &block : blocks)
            bytes += Bytes(block);
        Seed("archive_blocks", QStringLiteral("model-%1").arg(model), bytes);
    }
}

void TextSeeds()
{
    Seed("template", "profile",
         SettingsFile::TemplateBytes(
             "TevrokVialtoNFCI", SettingsFile::SettingsEntries(Settings(ModelNfcProfile), ModelNfcProfile)));
    Seed("template", "alarm",
         SettingsFile::TemplateBytes("TevrokVialtoUSBA",
                                     SettingsFile::SettingsEntries(Settings(ModelUsbAlarm), ModelUsbAlarm)));
    // The colon is dropped from the file name only, since Windows does not allow it there: the
    // file UTC+0300 holds the text UTC+03:00. The zones cover zero, a negative half-hour offset
    // and minutes up to 59.
    for (const char *zone : {"UTC+03:00", "UTC-09:30", "UTC+14:59", "UTC+00:00"})
        Seed("timezone_text", QString::fromLatin1(zone).remove(':'), QByteArray(zone));
}
} // namespace

int main(int argc, char **argv)
{
    // Without exactly one argument nothing is written and the exit code is 2.
    if (argc != 2) {
        QTextStream(stderr) << "usage: fuzz-seeds DIR\n";
        return 2;
    }
    root = QString::fromLocal8Bit(argv[1]);
    ModbusSeeds();
    TagSeeds();
    FileSeeds();
    BlockSeeds();
    TextSeeds();
    return 0;
}
