#include "main_window.h"
#include "translations.h"
#include "ui_texts.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    QApplication app(argc, argv);
    QApplication::setApplicationName(UiText::ApplicationName);
    install_qt_translations(app);

    MainWindow window;
    window.show();
    return app.exec();
}
