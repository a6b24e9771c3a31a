#pragma once

#include <QStringList>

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
