// tevrok-vialto-configure: a series of loggers configured from one template.
// Exit codes: 0 every handled logger configured, 1 one refused or failed,
// 2 usage or an unusable template, 4 the logger library cannot be opened or written.

#include "library/LoggerLibrary.h"
#include "link/LoggerLink.h"
#include "session/LoggerSession.h"
#include "session/SettingsSeries.h"
#include "tools/common/ToolExit.h"
#include "tools/common/ToolLanguage.h"
#include "tools/configure/SeriesRun.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

namespace {
// Gives tr() its context, the same one SeriesRun.cpp uses, so both files share their translations.
class ConfigureTool
{
    Q_DECLARE_TR_FUNCTIONS(ConfigureTool)
};

// Every problem of the template, each on a line of its own; none is taken quietly.
bool Usable(const QString &path, const SeriesTemplate::Checked &checked)
{
    // Problems are printed before the verdict is asked for, so they show whether or not the
    // template is refused.
    for (const QString &problem : checked.problems)
        ToolExit::FileFailed(ToolExit::UsageError, path, problem);
    return checked.Usable();
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("tevrok-vialto-configure");
    QCoreApplication::setApplicationVersion(TEVROK_VERSION);
    ToolLanguage::Install();
    QCommandLineParser parser;
    parser.setApplicationDescription(ConfigureTool::tr(
        "Настраивает серию логгеров Tevrok-Vialto по шаблону (*.tpl), один за другим: ждёт логгер\n"
        "на считывателе (или том логгера USB), устанавливает его часы, записывает настройки,\n"
        "после перезапуска читает их и сравнивает с записанными. Настроенный логгер, логгер другой\n"
        "модели и логгер, уже настроенный в этой серии, не трогает. Строка на каждый логгер;\n"
        "каждая запись и каждый отказ — запись аудита в библиотеке. Ctrl+C завершает серию после\n"
        "логгера в руках.\n"
        "Код выхода 0: все логгеры настроены; 1: был отказ или сбой; 2: ошибка в командной строке\n"
        "или шаблон непригоден; 4: библиотеку не открыть или в неё не записать."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption templateOption("template", ConfigureTool::tr("Файл шаблона (*.tpl)."), "FILE");
    const QCommandLineOption readerOption(
        "reader", ConfigureTool::tr("Считыватель; по умолчанию первый, который назовёт служба pcscd."),
        "NAME");
    const QCommandLineOption countOption("count", ConfigureTool::tr("Закончить после N логгеров."), "N");
    const QCommandLineOption jsonOption("json", ConfigureTool::tr("Строка JSON на каждый логгер."));
    const QCommandLineOption libraryOption(
        "library", ConfigureTool::tr("Библиотека для записей аудита; по умолчанию библиотека программы."),
        "URI");
    parser.addOptions({templateOption, readerOption, countOption, jsonOption, libraryOption});
    // parse() and not process(), which would print the error and exit with 1 by itself; here a bad
    // command line ends in ToolExit::Usage. In return, help and version have to be handled by hand
    // below.
    if (!parser.parse(QCoreApplication::arguments()))
        return ToolExit::Usage(parser.errorText());
    // showHelp() and showVersion() exit the process, so neither needs a return, and both are
    // answered before a missing --template is complained of.
    if (parser.isSet("help"))
        parser.showHelp(ToolExit::Good);
    if (parser.isSet("version"))
        parser.showVersion();
    if (!parser.positionalArguments().isEmpty())
        return ToolExit::Usage(
            ConfigureTool::tr("лишние аргументы: %1").arg(parser.positionalArguments().join(' ')));
    if (!parser.isSet(templateOption))
        return ToolExit::Usage(ConfigureTool::tr("нужен --template FILE"));
    SeriesRun::Options options;
    options.json = parser.isSet(jsonOption);
    if (parser.isSet(countOption)) {
        bool ok = false;
        // toInt() clears ok for text such as 3.5 or a number too large for int; 0 converts well
        // and is caught by the < 1 test. Left unset, count means no limit.
        options.count = parser.value(countOption).toInt(&ok);
        if (!ok || *options.count < 1)
            return ToolExit::Usage(ConfigureTool::tr("--count: целое число от 1"));
    }

    const QString templatePath = parser.value(templateOption);
    // Checked before the library is opened, so an unusable template ends the tool without touching
    // the library.
    const SeriesTemplate::Checked checked = SeriesTemplate::CheckFile(templatePath);
    if (!Usable(templatePath, checked))
        return ToolExit::UsageError;

    QString error;
    const QString uri =
        parser.isSet(libraryOption) ? parser.value(libraryOption) : Library::LoggerLibrary::ConfiguredUri();
    const std::unique_ptr<Library::LoggerLibrary> library = Library::LoggerLibrary::Open(uri, error);
    if (!library)
        return ToolExit::Fail(ToolExit::Unavailable, error);

    // Each object below is given one declared above it, and locals are destroyed in reverse, so
    // run goes first and link last. Keep this order.
    LoggerLink link;
    LoggerSession session(&link);
    SettingsSeries series(&session, checked, QFileInfo(templatePath).fileName());
    const Library::Actor actor = Library::Actor::Current();
    series.SetActor(actor.user, actor.host);
    SeriesRun run(series, *library, options);
    // Until here Ctrl+C ends the program at once; from here on the first one finishes the series.
    run.FinishOnInterrupt();
    // With app as the context the lambda runs in the main thread even if the worker emits from
    // another one. Connected before StartDetection(), so that the first reader is not missed. The
    // prompt goes to stderr to keep stdout for the logger lines.
    QObject::connect(link.Worker(), &LinkWorker::ReaderConnected, &app, [](const QString &name) {
        std::fprintf(
            stderr, "%s\n",
            qUtf8Printable(ConfigureTool::tr("Поднесите логгеры к считывателю %1 или подключите их по USB; "
                                             "Ctrl+C завершает серию.")
                               .arg(name)));
    });
    // A refusal is reported and no more: the code Fail() returns is dropped, the loop keeps
    // running, and regained access prints nothing.
    QObject::connect(link.Worker(), &LinkWorker::AccessChanged, &app, [](bool refused) {
        if (refused)
            ToolExit::Fail(
                ToolExit::Unavailable,
                ConfigureTool::tr(
                    "служба смарт-карт pcscd отказала этому пользователю в доступе к считывателю"));
    });
    // Started before detection, so that the series is ready when the first logger is reported.
    series.Start(false, LoggerStorageInfo{});
    link.StartDetection(parser.value(readerOption));
    // Returns the code SeriesRun hands to QCoreApplication::exit() when the series ends.
    return QCoreApplication::exec();
}
