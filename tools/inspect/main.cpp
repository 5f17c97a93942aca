// tevrok-vialto-inspect: prints what a USB logger's SETTINGS.BIN or
// ARCHIVE.BIN (or a bare block area) holds, as JSON, decoded by the same code
// the application uses, and with --library whether the logger library holds
// it. Exit codes: 0 good file, 1 refused file, 2 usage, 4 library unusable.

#include "LoggerFileReport.h"
#include "library/LoggerLibrary.h"
#include "model/LoggerFileIo.h"
#include "tools/common/ToolExit.h"
#include "tools/common/ToolFiles.h"
#include "tools/common/ToolLanguage.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

// Checks run from cheap to costly: the command line, the model code, the kind of path, the bytes,
// and only then the library. Every failure returns before the final print, so stdout holds either
// one complete JSON object or none.
int main(int argc, char *argv[])
{
    ToolFiles::KeepFileSizeErrors();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("tevrok-vialto-inspect");
    QCoreApplication::setApplicationVersion(TEVROK_VERSION);
    // translate() looks a text up at the moment it is called, so this has to come before the
    // parser's descriptions are built below.
    ToolLanguage::Install();
    QCommandLineParser parser;
    parser.setApplicationDescription(QCoreApplication::translate(
        "InspectTool",
        "Выводит в JSON, что хранит файл логгера Tevrok-Vialto (SETTINGS.BIN, ARCHIVE.BIN или\n"
        "область блоков из 131584 байт). Код выхода 0: файл исправен; 1: файл отклонён (также\n"
        "папка, FIFO, устройство или сокет, отклонённые без открытия); 2: ошибка в командной\n"
        "строке; 4: указанную библиотеку не открыть или не прочитать."));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    const QCommandLineOption modelOption(
        "model",
        QCoreApplication::translate("InspectTool",
                                    "Код модели для области блоков: 1, 2, 3 (USB) или 11, 12, 13 (NFC)."),
        "code");
    const QCommandLineOption libraryOption(
        "library",
        QCoreApplication::translate(
            "InspectTool",
            "Также сказать, хранит ли файл библиотека логгеров (sqlite:PATH или URI PostgreSQL)."),
        "URI");
    parser.addOptions({modelOption, libraryOption});
    parser.addPositionalArgument("file", QCoreApplication::translate("InspectTool", "Файл логгера."));

    // parse() rather than process(): process() would end the program itself with code 1 on a bad
    // command line, and here 1 means a refused file. The price is that help and version must be
    // handled by hand below.
    if (!parser.parse(app.arguments()))
        return ToolExit::Usage(parser.errorText());
    // Help and version are answered before the file count is checked, so they work without a file
    // argument.
    if (parser.isSet(helpOption)) {
        std::fputs(qUtf8Printable(parser.helpText()), stdout);
        return ToolExit::Good;
    }
    if (parser.isSet(versionOption)) {
        std::printf("tevrok-vialto-inspect %s\n", TEVROK_VERSION);
        return ToolExit::Good;
    }
    if (parser.positionalArguments().size() != 1)
        return ToolExit::Usage(QCoreApplication::translate("InspectTool", "нужен ровно один файл"));

    // Stays empty without --model, which lets ReportLoggerFile tell "no model given" from a given
    // one.
    std::optional<quint32> model;
    if (parser.isSet(modelOption)) {
        bool ok = false;
        // toUInt clears ok for text that is not a number, such as "usb". A number outside the
        // list, such as 4, parses well but is refused by the second test; 13 passes both.
        const uint code = parser.value(modelOption).toUInt(&ok);
        if (!ok || !QList<uint>({1, 2, 3, 11, 12, 13}).contains(code))
            return ToolExit::Usage(
                QCoreApplication::translate("InspectTool", "нет модели логгера с архивом и кодом \"%1\"")
                    .arg(parser.value(modelOption)));
        model = code;
    }

    const QString path = parser.positionalArguments().first();
    // A FIFO or a device would block the read or give it no end.
    if (const QString refusal = LoggerFileReadRefusal(path); !refusal.isEmpty())
        return ToolExit::FileFailed(ToolExit::Refused, path, refusal);
    QFile file(path);
    QByteArray bytes;
    // A failed open and a failed read end alike, as a refused file with exit code 1.
    if (!file.open(QIODevice::ReadOnly) || ReadLoggerFileBytes(file, bytes) != LoggerFileError::None)
        return ToolExit::FileFailed(
            ToolExit::Refused, path,
            QCoreApplication::translate("LoggerFile", "не читается: %1").arg(file.errorString()));

    LoggerFileReport report = ReportLoggerFile(bytes, model);
    // Only Good leaves the switch. A missing or needless --model is a usage error (2) and not a
    // refusal (1), because the command line has to change and not the file.
    switch (report.outcome) {
    case ReportOutcome::Good:
        break;
    case ReportOutcome::Refused:
        return ToolExit::FileFailed(ToolExit::Refused, path, report.reason);
    case ReportOutcome::NeedsModel:
        return ToolExit::Usage(
            QCoreApplication::translate("InspectTool",
                                        "%1: только область блоков; какая модель её записала, скажет --model")
                .arg(path));
    case ReportOutcome::ModelNotUsed:
        return ToolExit::Usage(
            QCoreApplication::translate(
                "InspectTool", "%1: модель названа в заголовке файла; --model только для области блоков")
                .arg(path));
    }
    // The path and the library answer are added here because ReportLoggerFile sees only the bytes
    // and the model.
    report.json.insert("file", path);
    if (parser.isSet(libraryOption)) {
        QString error;
        // ExistingOnly, as asking whether a file is stored must not bring a new library into
        // being.
        const auto library =
            Library::LoggerLibrary::Open(parser.value(libraryOption), error, Library::OpenMode::ExistingOnly);
        // No value means that the open or the lookup failed, with the text in error; an id of 0
        // means that the lookup worked and the file is not stored. So 7 gives stored true and
        // download 7, while 0 gives stored false and download 0.
        const std::optional<qint64> id = library ? library->StoredId(bytes, error) : std::nullopt;
        if (!id)
            return ToolExit::Fail(ToolExit::Unavailable, error);
        report.json.insert("library", QJsonObject{{"stored", *id != 0}, {"download", *id}});
    }
    std::fputs(QJsonDocument(report.json).toJson(QJsonDocument::Indented).constData(), stdout);
    return ToolExit::Good;
}
