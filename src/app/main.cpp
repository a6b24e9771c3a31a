#include "app_setup.h"
#include "batch_session.h"
#include "main_window.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    prepare_application_start();
    QApplication app(argc, argv);
    configure_application(app);

    MainWindow window;
    window.show();
    // Files opened with the program (from a file manager or a desktop entry) join the
    // list as if they had been dropped onto it.
    if (const QStringList files = QCoreApplication::arguments().mid(1); !files.isEmpty())
        window.session()->add_paths(files);
    return app.exec();
}
