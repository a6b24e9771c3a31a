#include "app_setup.h"
#include "main_window.h"

#include <QApplication>
#include <QDir>

int main(int argc, char *argv[])
{
    prepare_application_start();
    QApplication app(argc, argv);
    configure_application(app);

    MainWindow window;
    window.show();
    // Files opened with the program (from a file manager or a desktop entry) join the
    // list as if they had been dropped onto it; relative names are taken from the
    // folder the program was started in.
    if (const QStringList files = QCoreApplication::arguments().mid(1); !files.isEmpty())
        window.add_paths(command_line_paths(files, QDir::currentPath()));
    return app.exec();
}
