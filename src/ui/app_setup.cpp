#include "app_setup.h"

#include "list/file_intake.h"
#include "ui_texts.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QTranslator>

void prepare_application_start()
{
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
}

void configure_application(QApplication &app)
{
    QApplication::setApplicationName(UiText::ApplicationName);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/quorvane.png")));
    // Matches the desktop entry, so that the desktop shows the entry's icon and name.
    QGuiApplication::setDesktopFileName(QStringLiteral("quorvane"));
    auto *translator = new QTranslator(&app);
    if (translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

QStringList command_line_paths(const QStringList &arguments, const QString &startFolder)
{
    return absolute_paths(arguments, startFolder, native_path_flavor());
}
