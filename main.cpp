#include "app/CommandLine.h"
#include "app/MainWindow.h"
#include "resources/Resources.h"

#include <QApplication>
#include <QLocale>
#include <QMessageBox>
#include <QTimer>
#include <QTranslator>

#include <cstdio>
#include <optional>

namespace {
// The command line is answered in the language the window would start in; the
// window installs the catalogue itself.
CommandLine::Request AnswerCommandLine(const QStringList &arguments, bool refuseUnknown)
{
    const bool english = !MainWindow::IsRussianLocale(QLocale::system().name()) &&
                         MainWindow::Translator().load("TevrokVialto_en", ":/translations");
    if (english)
        QCoreApplication::installTranslator(&MainWindow::Translator());
    const CommandLine::Request request = CommandLine::Answer(arguments, refuseUnknown);
    if (english)
        QCoreApplication::removeTranslator(&MainWindow::Translator());
    return request;
}

// --help and --version answer without a window system.
std::optional<int> AnswerOnTerminal(int &argc, char *argv[])
{
    QCoreApplication terminal(argc, argv);
    CommandLine::Identify();
    return AnswerCommandLine(terminal.arguments(), false).exitCode;
}

// With TEVROK_TEST_QUIT_AFTER_START set, tests of the whole program learn what
// the window made of its command line: the window title and the text of a
// message box (which is dismissed) go to stdout, and the program quits after
// the start, with 1 when the file was refused.
bool QuitAfterStart()
{
    return qEnvironmentVariableIsSet("TEVROK_TEST_QUIT_AFTER_START");
}

void ReportMessageBoxAndDismiss()
{
    if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
        std::printf("message: %s\n", qUtf8Printable(box->text()));
        box->reject();
    }
}

void ReportTitleAndQuit(const MainWindow &window, bool opened)
{
    std::printf("title: %s\n", qUtf8Printable(window.windowTitle()));
    std::fflush(stdout);
    QCoreApplication::exit(opened ? 0 : 1);
}

// From the event loop, once the window is shown, so that a refused file's
// message box stands over it; the window stays usable without the file.
void OpenAtStart(MainWindow &window, const QString &file)
{
    if (QuitAfterStart()) {
        auto *dismisser = new QTimer(&window);
        QObject::connect(dismisser, &QTimer::timeout, &ReportMessageBoxAndDismiss);
        dismisser->start(20);
        QObject::connect(&window, &MainWindow::LoggerFileOpenEnded, &window,
                         [&window](bool opened) { ReportTitleAndQuit(window, opened); });
    }
    QTimer::singleShot(0, &window, [&window, file] {
        if (!file.isEmpty())
            window.OpenLoggerFile(file);
        else if (QuitAfterStart())
            ReportTitleAndQuit(window, true);
    });
}
} // namespace

int main(int argc, char *argv[])
{
    Resources::init();
    if (const std::optional<int> done = AnswerOnTerminal(argc, argv))
        return *done;
    QApplication application(argc, argv);
    CommandLine::Identify();
    const CommandLine::Request request = AnswerCommandLine(application.arguments(), true);
    if (request.exitCode)
        return *request.exitCode;
    // The locale codec stays the system's: Qt converts file names with it, and
    // on Linux they are UTF-8. Logger text fields, text reports and PDF text are
    // converted to Windows-1251 explicitly where they are written.
    MainWindow window;
    window.show();
    OpenAtStart(window, request.file);
    return application.exec();
}
