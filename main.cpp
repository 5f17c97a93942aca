#include "app/MainWindow.h"
#include "resources/Resources.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    Resources::init();
    MainWindow window;
    window.show();
    return application.exec();
}
