// tevrok-vialto-library: the logger library from the command line (exit codes
// in LibraryTool.h).

#include "LibraryTool.h"
#include "tools/common/ToolExit.h"
#include "tools/common/ToolFiles.h"
#include "tools/common/ToolLanguage.h"

#include <QCoreApplication>

namespace {
// QT_TRANSLATE_NOOP only marks the text for the translation tools. The lookup happens in main,
// once the language is installed, since no translator exists when this constant is set up.
const char Description[] = QT_TRANSLATE_NOOP(
    "LibraryTool", "Библиотека логгеров: каждая загрузка хранится, находится и попадает в журнал.\n"
                   "Команды: list [--serial S] [--from DATE] [--to DATE] [--violations] | show ID |\n"
                   "export ID --out FILE [--csv] | export ID --report DIR | import [--recursive] PATH... |\n"
                   "verify [--expect SEQ:HASH | --checkpoint FILE] | checkpoint --out FILE |\n"
                   "audit [--serial S] [--from DATE] [--to DATE] [--event KIND] [--csv FILE |\n"
                   "--report DIR [--nickname NICK] [--nss-database DB] [--password-stdin]] |\n"
                   "reports [--serial S] [--waiting MEANING]\n"
                   "Код выхода 0: готово; 1: файл отклонён или библиотека не цела; 2: ошибка в командной\n"
                   "строке; 3: вывод не записан или его место отклонено; 4: библиотеку не открыть,\n"
                   "не прочитать или в неё не записать (или её нет).");

// Takes whole positive numbers: "12" gives 12, while "0", "-3", "12a" and a value too large for
// qint64 are refused. id is overwritten even then, so use it only when the result is true.
bool ParseId(const QString &text, qint64 &id)
{
    bool ok = false;
    id = text.toLongLong(&ok);
    return ok && id > 0;
}

// Relies on main having checked the command and its arguments. id is meaningful for show and
// export and is 0 for the others.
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
    // value(0) gives an empty string when there is no argument; main lets one through only as the
    // FILE of --csv.
    if (command == "audit")
        return ShowAudit(tool, arguments.value(0));
    if (command == "reports")
        return ListReports(tool);
    // Only verify is left at this point. A command added to the lists in main without a branch
    // above would end up here and run verify.
    return VerifyLibrary(tool);
}
} // namespace

// The other commands open an existing library only, so a mistyped --library given to list is an
// error and does not leave a new, empty library behind.
bool CommandCreatesLibrary(const QString &command)
{
    return command == "import";
}

int main(int argc, char *argv[])
{
    ToolFiles::KeepFileSizeErrors();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("tevrok-vialto-library");
    // Must come before the first translate() call below, or the help text would miss the chosen
    // language.
    ToolLanguage::Install();
    QCommandLineParser parser;
    parser.setApplicationDescription(QCoreApplication::translate("LibraryTool", Description));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    const LibraryToolOptions o;
    parser.addOptions({o.library, o.json, o.serial, o.from, o.to, o.violations, o.event, o.waiting, o.out,
                       o.csv, o.report, o.recursive, o.expect, o.checkpoint, o.person.nickname,
                       o.person.database, o.person.passwordStdin});
    parser.addPositionalArgument(
        "command", QCoreApplication::translate(
                       "LibraryTool", "list, show, export, import, verify, checkpoint, audit или reports."));
    // parse() is used because QCommandLineParser::process() would end the program itself on an
    // error, with its own exit code. That is also why help and version are handled by hand, ahead
    // of the command check, so both work without a command.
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
    // takeFirst removes the command, so arguments holds only what follows it from here on.
    const QString command = arguments.isEmpty() ? QString() : arguments.takeFirst();
    const bool takesId = command == "show" || command == "export";
    // Commands fall into three groups: show and export take one number, these take nothing, and
    // import takes paths, which ImportFiles checks itself.
    const QStringList takesNothing{"list", "verify", "checkpoint", "audit", "reports"};
    if (!takesId && !takesNothing.contains(command) && command != "import")
        return ToolExit::Usage(
            command.isEmpty()
                ? QCoreApplication::translate("LibraryTool", "нужна команда")
                : QCoreApplication::translate("LibraryTool", "нет команды \"%1\"").arg(command));
    qint64 id = 0;
    if (takesId && (arguments.size() != 1 || !ParseId(arguments.first(), id)))
        return ToolExit::Usage(
            QCoreApplication::translate("LibraryTool", "%1 нужен один номер загрузки").arg(command));
    // The one exception to takesNothing: --csv of audit has its FILE among the positional
    // arguments, so "audit --csv out.csv" leaves one argument, while plain audit must leave none.
    const bool auditCsv = command == "audit" && parser.isSet(o.csv);
    if (auditCsv && parser.isSet(o.report))
        return ToolExit::Usage("audit --csv and --report go one at a time");
    if (auditCsv && arguments.size() != 1)
        return ToolExit::Usage(QCoreApplication::translate("LibraryTool", "audit --csv нужен один FILE"));
    if (takesNothing.contains(command) && !auditCsv && !arguments.isEmpty())
        return ToolExit::Usage(
            QCoreApplication::translate("LibraryTool", "%1 не принимает аргументов").arg(command));

    QString error;
    const QString uri =
        parser.isSet(o.library) ? parser.value(o.library) : Library::LoggerLibrary::ConfiguredUri();
    // Opened after the checks above, so an unknown command or a bad number neither opens nor
    // creates a library.
    const std::unique_ptr<Library::LoggerLibrary> library =
        Library::LoggerLibrary::Open(uri, error,
                                     CommandCreatesLibrary(command) ? Library::OpenMode::CreateOrMigrate
                                                                    : Library::OpenMode::ExistingOnly);
    if (!library)
        return ToolExit::Fail(ToolExit::Unavailable, error);
    // The library stays owned here and is handed on by reference, so it outlives the whole
    // command.
    return Run(LibraryTool{parser, o, *library}, command, arguments, id);
}
