/*
 * Puts the window's questions and messages on screen through Qt's dialogs and the project's own.
 * The dialogs hold the caller until they close, and an answer comes back as the return value:
 * paths, or a yes or no. call_attention differs: it returns at once and leaves a timer to take its
 * tray icon away.
 */
#include "user_prompts.h"

#include "error_details_dialog.h"
#include "power_countdown_dialog.h"
#include "preview_dialog.h"
#include "ui_texts.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QUrl>

QStringList QtUserPrompts::open_files(QWidget *parent, const QString &caption, const QString &filter)
{
    return QFileDialog::getOpenFileNames(parent, caption, QString(), filter);
}

QString QtUserPrompts::existing_directory(QWidget *parent, const QString &caption)
{
    return QFileDialog::getExistingDirectory(parent, caption);
}

void QtUserPrompts::information(QWidget *parent, const QString &title, const QString &text)
{
    QMessageBox::information(parent, title, text);
}

void QtUserPrompts::warning(QWidget *parent, const QString &title, const QString &text)
{
    QMessageBox::warning(parent, title, text);
}

bool QtUserPrompts::confirm_preview(QWidget *parent, const QStringList &rows)
{
    PreviewDialog dialog(rows, parent);
    // Esc and the title bar's close button count as a no.
    return dialog.exec() == QDialog::Accepted;
}

bool QtUserPrompts::confirm_low_space(QWidget *parent, const QString &text)
{
    QMessageBox box(QMessageBox::Warning, UiText::SpaceTitle, text, QMessageBox::NoButton, parent);
    QPushButton *back = box.addButton(UiText::PreviewBack, QMessageBox::RejectRole);
    QPushButton *start = box.addButton(UiText::SpaceStartAnyway, QMessageBox::AcceptRole);
    // Enter then goes back instead of starting a run that may not fit.
    box.setDefaultButton(back);
    box.exec();
    // The buttons are custom ones, so the clicked button is compared, not exec's result. Esc
    // counts as the button with the reject role and gives false.
    return box.clickedButton() == start;
}

bool QtUserPrompts::completion(QWidget *parent, const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::NoButton, parent);
    QPushButton *open = box.addButton(UiText::OpenOutputFolder, QMessageBox::AcceptRole);
    box.addButton(UiText::Close, QMessageBox::RejectRole);
    box.exec();
    return box.clickedButton() == open;
}

void QtUserPrompts::power_countdown(QWidget *parent, AfterRun &afterRun)
{
    PowerCountdownDialog dialog(afterRun, parent);
    // The result is not needed: the dialog itself tells afterRun what the user chose.
    dialog.exec();
}

bool QtUserPrompts::open_folder(const QString &path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void QtUserPrompts::error_details(QWidget *parent, const ItemState &failed)
{
    ErrorDetailsDialog dialog(failed, parent);
    dialog.exec();
}

void QtUserPrompts::call_attention(QWidget *window, const QString &title, const QString &text)
{
    QApplication::alert(window);
    // Without a tray the alert above is all the user gets.
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    // The tray icon is there only for as long as its message is.
    constexpr int ShownMs = 10 * 1000;
    // Made at the first message and kept for later ones, with the window as its parent.
    if (!m_tray)
        m_tray = new QSystemTrayIcon(window->windowIcon(), window);
    m_tray->show();
    m_tray->showMessage(title, text, QSystemTrayIcon::Information, ShownMs);
    // With m_tray as the context, the timer does nothing if the icon has been destroyed by then.
    QTimer::singleShot(ShownMs, m_tray, &QSystemTrayIcon::hide);
}
