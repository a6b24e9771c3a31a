/*
 * Stands in for the window's dialogs without opening one. The choosers hand back preset fields,
 * the yes-or-no questions record what they were asked and return a preset answer, and the
 * countdown drives AfterRun itself. Nothing here waits for a user, so a test sets the fields
 * before the step that asks and reads the records after it.
 */
#pragma once

#include "run/after_run.h"
#include "user_prompts.h"

#include <QStringList>

#include <functional>

// Answers the window's choosers and message boxes from fields a test sets, and records
// every box shown as "title|text".
class ScriptedPrompts : public UserPrompts
{
public:
    QStringList files;
    QString directory;
    bool acceptPreview = true;
    bool startDespiteSpace = true;
    bool openFolder = false;
    // What open_folder reports back; openFolder above is the answer to the completion box.
    bool openFolderWorks = true;
    // How the user meets the countdown before the machine sleeps or shuts down.
    enum class Countdown { WaitOut, ActNow, CallOff };
    Countdown countdown = Countdown::WaitOut;

    // Information, warning, completion and countdown boxes in the order they came. Previews, space
    // warnings, error details and calls for attention go to lists of their own and do not add to
    // its size.
    QStringList shown;
    // Called as a message box would show, with what it says.
    std::function<void(const QString &text)> whileShown;
    // One entry per preview, holding its rows, so the size tells how often a preview was asked
    // for.
    QList<QStringList> previews;
    QStringList spaceWarnings;
    QStringList opened;
    QList<ItemState> details;
    QStringList attention;

    QStringList open_files(QWidget *, const QString &, const QString &) override { return files; }
    QString existing_directory(QWidget *, const QString &) override { return directory; }
    void information(QWidget *, const QString &title, const QString &text) override
    {
        // Recorded before the callback runs, so a callback that reads the list finds this box in
        // it.
        shown << title + QLatin1Char('|') + text;
        if (whileShown)
            whileShown(text);
    }
    void warning(QWidget *, const QString &title, const QString &text) override
    {
        shown << title + QLatin1Char('|') + text;
    }
    bool confirm_preview(QWidget *, const QStringList &rows) override
    {
        previews << rows;
        return acceptPreview;
    }
    bool confirm_low_space(QWidget *, const QString &text) override
    {
        spaceWarnings << text;
        return startDespiteSpace;
    }
    bool completion(QWidget *, const QString &title, const QString &text) override
    {
        shown << title + QLatin1Char('|') + text;
        return openFolder;
    }
    void power_countdown(QWidget *, AfterRun &afterRun) override
    {
        // Taken before the first tick, so the recorded text names the full time.
        shown << QStringLiteral("countdown|") + afterRun.countdown_text();
        switch (countdown) {
        case Countdown::WaitOut:
            // Ticks the whole countdown away inside this call, with no real time passing.
            for (int second = 0; second < AfterRun::CountdownSeconds; ++second)
                afterRun.tick();
            break;
        case Countdown::ActNow:
            afterRun.act_now();
            break;
        case Countdown::CallOff:
            afterRun.call_off();
            break;
        }
    }
    bool open_folder(const QString &path) override
    {
        opened << path;
        return openFolderWorks;
    }
    void error_details(QWidget *, const ItemState &failed) override { details << failed; }
    void call_attention(QWidget *, const QString &title, const QString &text) override
    {
        attention << title + QLatin1Char('|') + text;
    }
};
