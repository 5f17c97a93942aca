// An empty Qt window that only runs its event loop: the idle baseline of bench/idle.

#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QWidget window;
    window.resize(800, 600);
    window.show();
    return application.exec();
}
