#include "app_setup.h"
#include "main_window.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    prepare_application_start();
    QApplication app(argc, argv);
    configure_application(app);

    MainWindow window;
    window.show();
    return app.exec();
}
