#pragma once

#include <QStringList>

class MainWindow;
class QApplication;

// Start-up steps around the application object, shared by main and the start-up bench.

// Must run before the application object exists.
void prepare_application_start();

// Names the application and loads Qt's own Simplified Chinese texts (standard buttons,
// file choosers, context menus), so the whole interface speaks Chinese whatever the
// system language.
void configure_application(QApplication &app);

// The files named on the command line, relative ones taken from `startFolder`.
QStringList command_line_paths(const QStringList &arguments, const QString &startFolder);

// Once the window has closed: waits for the files that stopped children are finishing,
// so that they play and no child outlives the program. A session that ends meanwhile is
// asked to wait for them.
void wait_for_finishing_files(MainWindow &window);
