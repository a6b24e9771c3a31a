/*
 * Prepares the application object before and after its creation, resolves command-line paths, and
 * holds the program open at the end while stopped children finish their files.
 */
#include "app_setup.h"

#include "list/file_intake.h"
#include "main_window.h"
#include "platform/session_end.h"
#include "run/run_control.h"
#include "ui_texts.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QSessionManager>
#include <QTranslator>

void prepare_application_start()
{
    // Keeps fractional scaling: a 150% display scales by 1.5 instead of a rounded factor.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
}

void configure_application(QApplication &app)
{
    QApplication::setApplicationName(UiText::ApplicationName);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/quorvane.png")));
    // Matches the desktop entry, so that the desktop shows the entry's icon and name.
    QGuiApplication::setDesktopFileName(QStringLiteral("quorvane"));
    // installTranslator() takes no ownership, so the application is made the parent; a translator
    // that failed to load is deleted at once.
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

void wait_for_finishing_files(MainWindow &window)
{
    FinishingChildren &finishing = window.run_control()->finishing();
    if (finishing.idle())
        return;
    // Held until this function returns, so it covers the whole wait. It needs the window object to
    // exist still, for its id.
    const SessionEndHold hold(window.winId(), UiText::FinishingFiles);
    // Refused, the session's end waits with the reason shown; the user may still end it.
    const QMetaObject::Connection refusal = QObject::connect(
        qApp, &QGuiApplication::commitDataRequest, qApp, [](QSessionManager &manager) { manager.cancel(); });
    finishing.wait_until_idle();
    // The refusal belongs to this wait alone; left connected, it would go on cancelling later
    // session ends.
    QObject::disconnect(refusal);
}
