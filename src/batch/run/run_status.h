#pragma once

#include "list/file_list_model.h"

#include <QObject>
#include <QPointer>

class TranscodeRun;
struct ItemEnd;

// What the window shows of a run: each row's status, the status line with the names
// being converted, the overall bar and the time left. It follows the run it is given,
// and reads from it whether the run is paused.
class RunStatus : public QObject
{
    Q_OBJECT

public:
    explicit RunStatus(FileListModel &files, QObject *parent = nullptr);

    QString status_text() const;
    // The file names the status text mentions; empty when it mentions none.
    QString status_name() const { return m_statusName; }
    int total_progress() const { return m_totalProgress; }
    // " · 剩余约 HH:MM:SS" once the run has encoded for a while; empty while unknown.
    QString time_left() const;

    // Follows a run about to start: every row waits again, the bar starts empty.
    void follow(TranscodeRun *run);
    // The run has ended, or was ended: its summary stays on the status line, if any.
    void run_ended(const QString &summary = {});
    // The run was paused or resumed.
    void pause_changed();
    // The list was emptied.
    void list_cleared();

signals:
    void status_text_changed(const QString &text);
    void total_progress_changed(int percent);
    void time_left_changed(const QString &text);

private:
    void on_item_started(ItemId id);
    void on_progress(ItemId id, double pct);
    void on_item_finished(const ItemEnd &end);
    void show_running_names();
    void set_status_base(const QString &text, const QString &name = {});
    void set_total_progress(int percent);

    FileListModel &m_files;
    QPointer<TranscodeRun> m_run;
    QList<ItemId> m_runningIds; // in the order they started
    QString m_statusBase;
    QString m_statusName;
    int m_totalProgress = 0;
};
