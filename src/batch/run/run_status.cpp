/*
 * Turns a run's signals into row states, a status line, an overall percentage and the time left.
 * follow() resets the display and wires the run up, the item signals then update it, and
 * run_ended() cuts the wiring. The status line is stored without its paused suffix, which
 * status_text() adds by asking the run at each read.
 */
#include "run/run_status.h"

#include "batch_texts.h"
#include "run/transcode_run.h"

RunStatus::RunStatus(FileListModel &files, QObject *parent)
    : QObject(parent)
    , m_files(files)
    , m_statusBase(SessionText::Idle)
{
}

QString RunStatus::status_text() const
{
    return m_run && m_run->paused() ? m_statusBase + SessionText::PausedSuffix : m_statusBase;
}

QString RunStatus::time_left() const
{
    return m_run ? m_run->time_left() : QString();
}

void RunStatus::follow(TranscodeRun *run)
{
    m_run = run;
    m_runningIds.clear();
    m_files.reset_statuses();
    set_total_progress(0);
    set_status_base(SessionText::Preparing);
    connect(run, &TranscodeRun::item_started, this, &RunStatus::on_item_started);
    connect(run, &TranscodeRun::progress_changed, this, &RunStatus::on_progress);
    // Not "100%" while the output is checked: it is not done until then.
    connect(run, &TranscodeRun::item_checking, this, [this](ItemId id) {
        // The row is looked up by id at every signal; a negative one means the list has no such
        // item, and nothing is set.
        if (const int row = m_files.row_of(id); row >= 0)
            m_files.set_state(row, {ItemPhase::Converting});
    });
    connect(run, &TranscodeRun::item_finished, this, &RunStatus::on_item_finished);
    connect(run, &TranscodeRun::overall_progress_changed, this, &RunStatus::set_total_progress);
    connect(run, &TranscodeRun::time_left_changed, this, &RunStatus::time_left_changed);
}

void RunStatus::run_ended(const QString &summary)
{
    // A finished run is still alive here, waiting for deleteLater(), so its signals are cut before
    // the pointer goes. A run deleted outright has already cleared the QPointer.
    if (m_run)
        m_run->disconnect(this);
    m_run = nullptr;
    m_runningIds.clear();
    // With no summary, as after a shutdown, the last status text stays.
    if (!summary.isEmpty())
        set_status_base(summary);
    emit time_left_changed(QString());
}

void RunStatus::pause_changed()
{
    emit status_text_changed(status_text());
}

void RunStatus::list_cleared()
{
    set_total_progress(0);
    set_status_base(SessionText::Idle);
}

void RunStatus::on_item_started(ItemId id)
{
    m_runningIds << id;
    show_running_names();
    if (const int row = m_files.row_of(id); row >= 0)
        m_files.set_state(row, {ItemPhase::Converting});
}

void RunStatus::on_progress(ItemId id, double pct)
{
    if (const int row = m_files.row_of(id); row >= 0)
        m_files.set_state(row, {ItemPhase::Converting, pct});
}

void RunStatus::on_item_finished(const ItemEnd &end)
{
    m_runningIds.removeOne(end.id);
    // The last name stays up until the summary replaces it.
    if (!m_runningIds.isEmpty())
        show_running_names();
    const int row = m_files.row_of(end.id);
    if (row >= 0)
        m_files.set_state(row, end.state);
}

// Reads m_run unchecked, so it may be called only while a run is followed, as from the slots for
// the run's own signals.
void RunStatus::show_running_names()
{
    // In list order, whatever order they started in.
    QStringList names;
    for (const RunItem &item : m_run->plan().items) {
        if (m_runningIds.contains(item.file.id))
            names << item.file.name;
    }
    const QString name = names.join(SessionText::NameSeparator);
    set_status_base(SessionText::Processing.arg(name), name);
}

void RunStatus::set_status_base(const QString &text, const QString &name)
{
    // Both fields are set before the signal, so a listener that reads status_name() finds the name
    // belonging to the new text. Leaving the name out clears the old one.
    m_statusBase = text;
    m_statusName = name;
    emit status_text_changed(status_text());
}

void RunStatus::set_total_progress(int percent)
{
    if (m_totalProgress == percent)
        return;
    m_totalProgress = percent;
    emit total_progress_changed(percent);
}
