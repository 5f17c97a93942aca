#include "app/CommandLine.h"
#include "app/MainWindow.h"
#include "resources/Resources.h"

#include <QApplication>
#include <QLocale>
#include <QTranslator>

#include <optional>

namespace {
// The command line is answered in the language the window would start in; the
// window installs the catalogue itself.
std::optional<int> AnswerCommandLine(const QStringList &arguments, bool refuseUnknown)
{
    const bool english = !MainWindow::IsRussianLocale(QLocale::system().name()) &&
                         MainWindow::Translator().load("TevrokVialto_en", ":/translations");
    if (english)
        QCoreApplication::installTranslator(&MainWindow::Translator());
    const std::optional<int> done = CommandLine::Answer(arguments, refuseUnknown);
    if (english)
        QCoreApplication::removeTranslator(&MainWindow::Translator());
    return done;
}

// --help and --version answer without a window system.
std::optional<int> AnswerOnTerminal(int &argc, char *argv[])
{
    QCoreApplication terminal(argc, argv);
    CommandLine::Identify();
    return AnswerCommandLine(terminal.arguments(), false);
}
} // namespace

int main(int argc, char *argv[])
{
    Resources::init();
    if (const std::optional<int> done = AnswerOnTerminal(argc, argv))
        return *done;
    QApplication application(argc, argv);
    CommandLine::Identify();
    if (const std::optional<int> refused = AnswerCommandLine(application.arguments(), true))
        return *refused;
    // The locale codec stays the system's: Qt converts file names with it, and
    // on Linux they are UTF-8. Logger text fields, text reports and PDF text are
    // converted to Windows-1251 explicitly where they are written.
    MainWindow window;
    window.show();
    // tevrok-vialto FILE: a saved SETTINGS.BIN or ARCHIVE.BIN, read-only.
    const QStringList arguments = application.arguments();
    if (arguments.size() > 1)
        window.OpenLoggerFile(arguments.at(1));
    return application.exec();
}
