#include "run/run_control.h"

#include "list/batch_session.h"
#include "run/results_file.h"
#include "run/transcode_run.h"

RunControl::RunControl(BatchSession &session, QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_status(*session.model())
{
    m_status.setParent(this);
    m_afterRun.setParent(this);
    m_afterRun.set_finishing(&m_finishing);
    connect(&m_session, &BatchSession::cleared, &m_status, &RunStatus::list_cleared);
}

RunControl::~RunControl()
{
    shutdown();
}

bool RunControl::paused() const
{
    return m_run && m_run->paused();
}

bool RunControl::cancel_requested() const
{
    return m_run && m_run->cancel_requested();
}

QList<qint64> RunControl::child_process_ids() const
{
    return m_run ? m_run->child_process_ids() : QList<qint64>();
}

void RunControl::run(RunPlan plan)
{
    if (running())
        return;
    m_session.set_locked(true);
    auto *run = new TranscodeRun(std::move(plan), m_finishing, this);
    m_run = run;
    m_status.follow(run);
    connect(run, &TranscodeRun::finished, this, &RunControl::on_run_finished);
    // The machine stays awake from here until the run ends, paused or not.
    m_inhibitor->acquire();
    emit run_state_changed();
    run->start();
}

void RunControl::toggle_pause()
{
    // Once a cancel has been asked for, pausing would only hold up the stop.
    if (!m_run || m_run->cancel_requested())
        return;
    if (m_run->paused())
        m_run->resume();
    else
        m_run->pause();
    m_status.pause_changed();
    emit run_state_changed();
}

void RunControl::cancel()
{
    if (!m_run || m_run->cancel_requested())
        return;
    m_run->cancel();
    emit run_state_changed();
}

void RunControl::on_run_finished(bool cancelled, const QString &summary)
{
    const RunOutcome outcome{cancelled, summary, m_run->plan().root};
    QList<ItemId> ids;
    for (const RunItem &item : m_run->plan().items)
        ids << item.file.id;
    m_run->deleteLater();
    release(summary);
    emit run_state_changed();
    if (m_afterRun.acts_after(outcome)) {
        // The window's red rows do not outlive a shutdown; this file does, beside the
        // outputs or, where they cannot take it, on the desktop or at home.
        const Result<QString> written =
            write_results_file(QStringList{outcome.root} + results_fallback_folders(),
                               results_text(summary, result_lines(*m_session.model(), ids)), native_path_flavor());
        m_afterRun.run_ended(outcome, written ? *written : QString());
    }
    emit run_finished(outcome);
}

void RunControl::shutdown()
{
    if (!m_run)
        return;
    // Its children finish their partials in the background; the window hears nothing
    // more of the run.
    delete m_run;
    release({});
}

void RunControl::release(const QString &summary)
{
    m_run = nullptr;
    m_status.run_ended(summary);
    m_inhibitor->release();
    m_session.set_locked(false);
}
