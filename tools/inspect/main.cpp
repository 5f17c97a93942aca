// tevrok-vialto-inspect: prints what a USB logger's SETTINGS.BIN or
// ARCHIVE.BIN (or a bare block area) holds, as JSON, decoded by the same code
// the application uses, and with --library whether the logger library holds
// it. Exit codes: 0 good file, 1 refused file, 2 usage, 4 library unusable.

#include "LoggerFileReport.h"
#include "base/OutputTarget.h"
#include "library/LoggerLibrary.h"
#include "model/LoggerFileIo.h"
#include "tools/common/ToolExit.h"
#include "tools/common/ToolFiles.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

int main(int argc, char *argv[])
{
    ToolFiles::KeepFileSizeErrors();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("tevrok-vialto-inspect");
    QCoreApplication::setApplicationVersion(TEVROK_VERSION);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Prints what a Tevrok-Vialto logger file holds (SETTINGS.BIN, ARCHIVE.BIN or a bare\n"
        "131584-byte block area) as JSON. Exit code 0: good file; 1: refused file (also a folder,\n"
        "FIFO, device or socket, refused without opening it); 2: usage error;\n"
        "4: the library given cannot be opened or read.");
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    const QCommandLineOption modelOption(
        "model", "Model code of a bare block area: 1, 2, 3 (USB) or 11, 12, 13 (NFC).", "code");
    const QCommandLineOption libraryOption(
        "library", "Also say whether the logger library (sqlite:PATH or a PostgreSQL URI) holds the file.",
        "URI");
    parser.addOptions({modelOption, libraryOption});
    parser.addPositionalArgument("file", "The logger file to inspect.");

    if (!parser.parse(app.arguments()))
        return ToolExit::Usage(parser.errorText());
    if (parser.isSet(helpOption)) {
        std::fputs(qUtf8Printable(parser.helpText()), stdout);
        return ToolExit::Good;
    }
    if (parser.isSet(versionOption)) {
        std::printf("tevrok-vialto-inspect %s\n", TEVROK_VERSION);
        return ToolExit::Good;
    }
    if (parser.positionalArguments().size() != 1)
        return ToolExit::Usage("exactly one file is needed");

    std::optional<quint32> model;
    if (parser.isSet(modelOption)) {
        bool ok = false;
        const uint code = parser.value(modelOption).toUInt(&ok);
        if (!ok || !QList<uint>({1, 2, 3, 11, 12, 13}).contains(code))
            return ToolExit::Usage(QString("no logger model keeps an archive under code \"%1\"").arg(parser.value(modelOption)));
        model = code;
    }

    const QString path = parser.positionalArguments().first();
    // A FIFO or a device would block the read or give it no end.
    if (const QString refusal = OutputTarget::ReadRefusal(path); !refusal.isEmpty())
        return ToolExit::Fail(ToolExit::Refused, refusal);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return ToolExit::Fail(ToolExit::Refused, QString("%1: %2").arg(path, file.errorString()));
    QByteArray bytes;
    if (ReadLoggerFileBytes(file, bytes) != LoggerFileError::None)
        return ToolExit::Fail(ToolExit::Refused, QString("%1: %2").arg(path, file.errorString()));

    LoggerFileReport report = ReportLoggerFile(bytes, model);
    switch (report.outcome) {
    case ReportOutcome::Good:
        break;
    case ReportOutcome::Refused:
        return ToolExit::Fail(ToolExit::Refused, QString("%1: %2").arg(path, report.reason));
    case ReportOutcome::NeedsModel:
        return ToolExit::Usage(QString("%1 is a bare block area; say which model wrote it with --model").arg(path));
    case ReportOutcome::ModelNotUsed:
        return ToolExit::Usage(QString("%1 names its model in its header; --model is only for a bare block area").arg(path));
    }
    report.json.insert("file", path);
    if (parser.isSet(libraryOption)) {
        QString error;
        const auto library =
            Library::LoggerLibrary::Open(parser.value(libraryOption), error, Library::OpenMode::ExistingOnly);
        const std::optional<qint64> id = library ? library->StoredId(bytes, error) : std::nullopt;
        if (!id)
            return ToolExit::Fail(ToolExit::Unavailable, error);
        report.json.insert("library", QJsonObject{{"stored", *id != 0}, {"download", *id}});
    }
    std::fputs(QJsonDocument(report.json).toJson(QJsonDocument::Indented).constData(), stdout);
    return ToolExit::Good;
}
