#include "app/MainWindow.h"
#include "resources/Resources.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    // The locale codec stays the system's: Qt converts file names with it, and
    // on Linux they are UTF-8. Logger text fields, text reports and PDF text are
    // converted to Windows-1251 explicitly where they are written.
    Resources::init();
    MainWindow window;
    window.show();
    // tevrok-vialto FILE: a saved SETTINGS.BIN or ARCHIVE.BIN, read-only.
    const QStringList arguments = application.arguments();
    if (arguments.size() > 1)
        window.OpenLoggerFile(arguments.at(1));
    return application.exec();
}
