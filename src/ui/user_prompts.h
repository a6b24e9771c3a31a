#pragma once

#include "item_state.h"

#include <QStringList>

class AfterRun;
class QSystemTrayIcon;
class QWidget;

// Every chooser and message box the window shows goes through here, so that tests can
// answer them without a person.
class UserPrompts
{
public:
    virtual ~UserPrompts() = default;

    virtual QStringList open_files(QWidget *parent, const QString &caption, const QString &filter) = 0;
    virtual QString existing_directory(QWidget *parent, const QString &caption) = 0;
    virtual void information(QWidget *parent, const QString &title, const QString &text) = 0;
    virtual void warning(QWidget *parent, const QString &title, const QString &text) = 0;
    // Shows the preview rows; true when the user confirms.
    virtual bool confirm_preview(QWidget *parent, const QStringList &rows) = 0;
    // Warns that the outputs may not fit; true when the user starts anyway.
    virtual bool confirm_low_space(QWidget *parent, const QString &text) = 0;
    // Shows the completion box; true when the user asks to open the output folder.
    virtual bool completion(QWidget *parent, const QString &title, const QString &text) = 0;
    // Counts down to the after-run's action, and returns once it has been taken or
    // called off (or refused, and the refusal read).
    virtual void power_countdown(QWidget *parent, AfterRun &afterRun) = 0;
    // Opens a folder in the desktop's file manager; false when that fails.
    virtual bool open_folder(const QString &path) = 0;
    // Shows what a failed file left.
    virtual void error_details(QWidget *parent, const ItemState &failed) = 0;
    // Draws the user's eye to a window that is not active: the taskbar entry asks for
    // attention, and where there is a system tray a message there says `text`.
    virtual void call_attention(QWidget *window, const QString &title, const QString &text) = 0;
};

// Qt's standard dialogs and the desktop's file manager.
class QtUserPrompts : public UserPrompts
{
public:
    QStringList open_files(QWidget *parent, const QString &caption, const QString &filter) override;
    QString existing_directory(QWidget *parent, const QString &caption) override;
    void information(QWidget *parent, const QString &title, const QString &text) override;
    void warning(QWidget *parent, const QString &title, const QString &text) override;
    bool confirm_preview(QWidget *parent, const QStringList &rows) override;
    bool confirm_low_space(QWidget *parent, const QString &text) override;
    bool completion(QWidget *parent, const QString &title, const QString &text) override;
    void power_countdown(QWidget *parent, AfterRun &afterRun) override;
    bool open_folder(const QString &path) override;
    void error_details(QWidget *parent, const ItemState &failed) override;
    void call_attention(QWidget *window, const QString &title, const QString &text) override;

private:
    QSystemTrayIcon *m_tray = nullptr;
};
