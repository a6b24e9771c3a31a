#include "app_setup.h"
#include "main_window.h"
#include "platform/undecodable_names.h"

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
    // folder the program was started in. Names that are not text are counted, as in a
    // folder.
    if (const ProgramArguments given = program_arguments(argc, argv); !given.names.isEmpty() || given.undecodable > 0)
        window.add_paths(command_line_paths(given.names, QDir::currentPath()), given.undecodable);
    const int code = app.exec();
    wait_for_finishing_files(window);
    return code;
}
