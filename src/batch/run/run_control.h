#pragma once

#include "plan/run_plan.h"
#include "run/after_run.h"
#include "run/finishing_children.h"
#include "run/run_status.h"
#include "session_types.h"
#include "platform/sleep_inhibitor.h"

#include <QObject>
#include <QPointer>

#include <memory>

class BatchSession;
class TranscodeRun;

// Runs one confirmed plan at a time: its children through a TranscodeRun, pause and
// cancel, the machine kept awake and the list locked while it lasts. What the window
// shows of the run is its status's; what the machine does after it, its after-run's.
// The children a cancel or a close stops finish their files under its finishing
// children, beyond the run and the window; a new run need not wait for them.
class RunControl : public QObject
{
    Q_OBJECT

public:
    explicit RunControl(BatchSession &session, QObject *parent = nullptr);
    ~RunControl() override;

    RunStatus &status() { return m_status; }
    const RunStatus &status() const { return m_status; }
    AfterRun &after_run() { return m_afterRun; }
    FinishingChildren &finishing() { return m_finishing; }

    bool running() const { return !m_run.isNull(); }
    // As the user left it: a cancel does not change what the pause button says.
    bool paused() const;
    bool cancel_requested() const;
    // The running children's process ids, in list order.
    QList<qint64> child_process_ids() const;

    // Starts the plan; nothing while a run is under way.
    void run(RunPlan plan);
    void toggle_pause();
    void cancel();
    // Ends the run at once, its children handed over to finish their files; nothing
    // more is reported.
    void shutdown();

    // What keeps the machine awake during a run; for tests.
    void set_sleep_inhibitor(std::unique_ptr<SleepInhibitor> inhibitor) { m_inhibitor = std::move(inhibitor); }

signals:
    // running(), paused() or cancel_requested() changed.
    void run_state_changed();
    // After the after-run has started its countdown, if it does.
    void run_finished(const RunOutcome &outcome);

private:
    void on_run_finished(bool cancelled, const QString &summary);
    // Everything a run held let go: the machine may sleep, the list may change.
    void release(const QString &summary);

    BatchSession &m_session;
    FinishingChildren m_finishing; // outlives the run, which hands it its children
    RunStatus m_status;
    AfterRun m_afterRun;
    QPointer<TranscodeRun> m_run;
    std::unique_ptr<SleepInhibitor> m_inhibitor = std::make_unique<SleepInhibitor>();
};
