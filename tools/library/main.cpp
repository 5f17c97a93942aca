// tevrok-vialto-library: the logger library from the command line (exit codes
// in LibraryTool.h).

#include "LibraryTool.h"
#include "resources/Resources.h"
#include "tools/common/ToolExit.h"
#include "tools/common/ToolFiles.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

namespace {
const char Description[] =
    "The logger library: every download kept, searchable and audited.\n"
    "Commands: list [--serial S] [--from DATE] [--to DATE] [--violations] | show ID |\n"
    "export ID --out FILE [--csv] | export ID --report DIR | import [--recursive] PATH... |\n"
    "verify [--expect SEQ:HASH | --checkpoint FILE] | checkpoint --out FILE |\n"
    "audit [--serial S] [--from DATE] [--to DATE] [--event KIND] [--csv FILE]\n"
    "Exit code 0: done; 1: a file refused or the library not intact; 2: usage error;\n"
    "3: an output could not be written or was refused; 4: the library could not be\n"
    "opened, read or written (or there is none).";

bool ParseId(const QString &text, qint64 &id)
{
    bool ok = false;
    id = text.toLongLong(&ok);
    return ok && id > 0;
}

int Run(const LibraryTool &tool, const QString &command, const QStringList &arguments, qint64 id)
{
    if (command == "list")
        return ListDownloads(tool);
    if (command == "show")
        return ShowDownload(tool, id);
    if (command == "export")
        return ExportDownload(tool, id);
    if (command == "import")
        return ImportFiles(tool, arguments);
    if (command == "checkpoint")
        return WriteCheckpoint(tool);
    if (command == "audit")
        return ShowAudit(tool, arguments.value(0));
    return VerifyLibrary(tool);
}
} // namespace

bool CommandCreatesLibrary(const QString &command)
{
    return command == "import";
}

int main(int argc, char *argv[])
{
    ToolFiles::KeepFileSizeErrors();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("tevrok-vialto-library");
    Resources::init();
    // The tool speaks English; texts from the translated layers below (a report's
    // write failure) follow the user's language, Russian being the source.
    QTranslator english;
    if (QLocale::system().language() != QLocale::Russian && english.load("TevrokVialto_en", ":/translations"))
        QCoreApplication::installTranslator(&english);
    QCommandLineParser parser;
    parser.setApplicationDescription(Description);
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    const LibraryToolOptions o;
    parser.addOptions({o.library, o.json, o.serial, o.from, o.to, o.violations, o.event, o.out, o.csv,
                       o.report, o.recursive, o.expect, o.checkpoint});
    parser.addPositionalArgument("command", "list, show, export, import, verify, checkpoint or audit.");
    if (!parser.parse(app.arguments()))
        return ToolExit::Usage(parser.errorText());
    if (parser.isSet(helpOption)) {
        Print(parser.helpText());
        return ToolExit::Good;
    }
    if (parser.isSet(versionOption)) {
        Print(QStringLiteral("tevrok-vialto-library %1\n").arg(TEVROK_VERSION));
        return ToolExit::Good;
    }
    QStringList arguments = parser.positionalArguments();
    const QString command = arguments.isEmpty() ? QString() : arguments.takeFirst();
    const bool takesId = command == "show" || command == "export";
    const QStringList takesNothing{"list", "verify", "checkpoint", "audit"};
    if (!takesId && !takesNothing.contains(command) && command != "import")
        return ToolExit::Usage(command.isEmpty() ? QStringLiteral("a command is needed")
                                                         : QStringLiteral("no command \"%1\"").arg(command));
    qint64 id = 0;
    if (takesId && (arguments.size() != 1 || !ParseId(arguments.first(), id)))
        return ToolExit::Usage(QStringLiteral("%1 needs one download number").arg(command));
    const bool auditCsv = command == "audit" && parser.isSet(o.csv);
    if (auditCsv && arguments.size() != 1)
        return ToolExit::Usage("audit --csv needs one FILE");
    if (takesNothing.contains(command) && !auditCsv && !arguments.isEmpty())
        return ToolExit::Usage(QStringLiteral("%1 takes no arguments").arg(command));

    QString error;
    const QString uri =
        parser.isSet(o.library) ? parser.value(o.library) : Library::LoggerLibrary::ConfiguredUri();
    const std::unique_ptr<Library::LoggerLibrary> library =
        Library::LoggerLibrary::Open(uri, error,
                                     CommandCreatesLibrary(command) ? Library::OpenMode::CreateOrMigrate
                                                                    : Library::OpenMode::ExistingOnly);
    if (!library)
        return ToolExit::Fail(ToolExit::Unavailable, error);
    return Run(LibraryTool{parser, o, *library}, command, arguments, id);
}
