/*
 * Turns the arguments into either an exit code, once help, the version or a refusal has been
 * printed, or the file to open. Identify() has to run before Answer(), whose version and error
 * lines print the application name it sets.
 */
#include "app/CommandLine.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QGuiApplication>
#include <QUrl>

#include <cstdio>

namespace {
constexpr int ExitDone = 0;
constexpr int ExitUsage = 2;

void Print(std::FILE *stream, const QString &text)
{
    std::fputs(qUtf8Printable(text), stream);
}
} // namespace

void CommandLine::Identify()
{
    QCoreApplication::setApplicationName("tevrok-vialto");
    QCoreApplication::setApplicationVersion(TEVROK_VERSION);
    // The desktop entry's name: docks match the window and its progress to it.
    QGuiApplication::setDesktopFileName("tevrok-vialto");
}

CommandLine::Request CommandLine::Answer(const QStringList &arguments, bool refuseUnknown)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        tr("Настройка регистраторов температуры Tevrok-Vialto, загрузка их архива и отчёты.\n"
           "Поднесите регистратор к бесконтактному считывателю PC/SC или подключите его по USB."));
    const QCommandLineOption help({"h", "help"}, tr("Показать эту справку и выйти."));
    const QCommandLineOption version({"v", "version"}, tr("Показать версию программы и выйти."));
    parser.addOptions({help, version});
    parser.addPositionalArgument(
        "file",
        tr("Сохранённый файл регистратора (SETTINGS.BIN или ARCHIVE.BIN): показать его только для чтения."),
        "[file]");
    // parse() only reports an unknown option, where process() would end the program itself. The
    // result is looked at later, so help and version are answered even beside an unknown option.
    const bool understood = parser.parse(arguments);
    if (parser.isSet(help)) {
        Print(stdout, parser.helpText());
        return {ExitDone, {}};
    }
    if (parser.isSet(version)) {
        Print(stdout,
              QCoreApplication::applicationName() + " " + QCoreApplication::applicationVersion() + "\n");
        return {ExitDone, {}};
    }
    if (!refuseUnknown)
        return {};
    const QStringList files = parser.positionalArguments();
    QString problem;
    if (!understood)
        problem = parser.errorText();
    else if (files.size() > 1)
        problem = tr("Программа открывает только один файл: %1").arg(files.join(' '));
    // One file gives its absolute path and no exit code; two files give code 2, with the problem
    // and the help on stderr.
    if (problem.isEmpty())
        return {std::nullopt, files.isEmpty() ? QString() : FilePath(files.first())};
    Print(stderr, QCoreApplication::applicationName() + ": " + problem + "\n" + parser.helpText());
    return {ExitUsage, {}};
}

QString CommandLine::FilePath(const QString &argument)
{
    const QUrl url(argument);
    return QFileInfo(url.isLocalFile() ? url.toLocalFile() : argument).absoluteFilePath();
}
