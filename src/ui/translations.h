#pragma once

class QCoreApplication;

// Loads Qt's own Simplified Chinese texts (standard buttons, file choosers, context
// menus), so that the whole interface speaks Chinese whatever the system language.
void install_qt_translations(QCoreApplication &app);
