#include "app/CommandLine.h"

#include <QCommandLineParser>
#include <QGuiApplication>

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

std::optional<int> CommandLine::Answer(const QStringList &arguments, bool refuseUnknown)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        tr("Настройка регистраторов температуры Tevrok-Vialto, загрузка их архива и отчёты.\n"
           "Поднесите регистратор к бесконтактному считывателю PC/SC или подключите его по USB."));
    const QCommandLineOption help({"h", "help"}, tr("Показать эту справку и выйти."));
    const QCommandLineOption version({"v", "version"}, tr("Показать версию программы и выйти."));
    parser.addOptions({help, version});
    const bool understood = parser.parse(arguments);
    if (parser.isSet(help)) {
        Print(stdout, parser.helpText());
        return ExitDone;
    }
    if (parser.isSet(version)) {
        Print(stdout,
              QCoreApplication::applicationName() + " " + QCoreApplication::applicationVersion() + "\n");
        return ExitDone;
    }
    if (!refuseUnknown)
        return std::nullopt;
    QString problem;
    if (!understood)
        problem = parser.errorText();
    else if (!parser.positionalArguments().isEmpty())
        problem = tr("Программа не принимает аргументов: %1").arg(parser.positionalArguments().join(' '));
    if (problem.isEmpty())
        return std::nullopt;
    Print(stderr, QCoreApplication::applicationName() + ": " + problem + "\n" + parser.helpText());
    return ExitUsage;
}
