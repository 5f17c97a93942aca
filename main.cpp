#include "app/CommandLine.h"
#include "app/MainWindow.h"
#include "resources/Resources.h"

#include <QApplication>
#include <QLocale>
#include <QTranslator>

#include <optional>

namespace {
// --help and --version answer without a window system, in the language the
// window would start in.
std::optional<int> AnswerOnTerminal(int &argc, char *argv[])
{
    QCoreApplication terminal(argc, argv);
    CommandLine::Identify();
    if (!MainWindow::IsRussianLocale(QLocale::system().name()) &&
        MainWindow::Translator().load("TevrokVialto_en", ":/translations"))
        QCoreApplication::installTranslator(&MainWindow::Translator());
    return CommandLine::Answer(terminal.arguments(), false);
}
} // namespace

int main(int argc, char *argv[])
{
    Resources::init();
    if (const std::optional<int> done = AnswerOnTerminal(argc, argv))
        return *done;
    QApplication application(argc, argv);
    CommandLine::Identify();
    if (const std::optional<int> refused = CommandLine::Answer(application.arguments(), true))
        return *refused;
    // The locale codec stays the system's: Qt converts file names with it, and
    // on Linux they are UTF-8. Logger text fields, text reports and PDF text are
    // converted to Windows-1251 explicitly where they are written.
    MainWindow window;
    window.show();
    return application.exec();
}
