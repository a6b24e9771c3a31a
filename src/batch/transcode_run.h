#pragma once

#include "failure_details.h"
#include "run_plan.h"
#include "time_left.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <memory>

class ProgressTracker;
class ToolRunner;
struct ToolOutcome;

// One batch, from its start to its summary: one ffmpeg child at a time, driven by the
// child's own signals on the thread the run lives on, reporting through its signals.
// Pause suspends the running child; cancel ends it within moments (the partial is
// kept, unfinished) and stops the batch. Each item is written to a short temporary name
// reserved in its folder and takes its planned name only when complete, never replacing
// anything; a temporary file without media is removed, one with media stays. Deleting
// the run kills its child and reports nothing more.
class TranscodeRun : public QObject
{
    Q_OBJECT

public:
    // How many lines of an item's standard error are kept for its details.
    static constexpr int ErrorLinesKept = 50;
    // After a cancel, how long the child may take to end on its own before it is killed.
    static constexpr int CancelGraceMs = 1000;
    // How long a killed child may take to go before the run stops waiting for it.
    static constexpr int ExitWaitMs = 10 * 1000;
    // Deleted mid-item, how long the run waits for its killed child to let go of an
    // output that holds no media, so as to remove it.
    static constexpr int ClosingWaitMs = 1000;

    explicit TranscodeRun(RunPlan plan, QObject *parent = nullptr);
    ~TranscodeRun() override;

    const RunPlan &plan() const { return m_plan; }
    // Begins with the first item, once the event loop turns.
    void start();
    void pause();
    void resume();
    void cancel();
    bool paused() const { return m_pause; }
    // The running ffmpeg's process id; 0 between children.
    qint64 child_process_id() const;
    bool cancel_requested() const { return m_cancel; }
    // " · 剩余约 HH:MM:SS" once the run has encoded for a while; empty while unknown.
    QString time_left() const { return m_timeLeft; }

signals:
    void item_started(int idx, const QString &name);
    void progress_changed(int idx, double pct);
    // Comes just before item_finished of an item that failed.
    void item_failed(int idx, const FailureDetails &details);
    void item_finished(int idx, bool ok, const QString &msg);
    void total_changed(int done, int total);
    void time_left_changed(const QString &text);
    void finished(bool cancelled, const QString &summary);

private:
    struct Outcome
    {
        bool ok;
        QString msg;
        FailureDetails details;
    };

    void next();
    void run_item();
    void on_lines(const QStringList &lines);
    void on_child_finished(const ToolOutcome &outcome);
    Outcome judge(const ToolOutcome &outcome);
    void end_item(const Outcome &outcome, bool ran);
    void stop_waiting_for_child();
    void update_time_left();

    const RunPlan m_plan;
    int m_idx = 0;
    int m_done = 0;
    int m_failed = 0;
    bool m_pause = false;
    bool m_cancel = false;
    bool m_holding = false; // between items, waiting for a resume
    bool m_ended = false;

    QPointer<ToolRunner> m_child;
    QString m_temporary;
    FailureDetails m_details;
    std::unique_ptr<ProgressTracker> m_tracker;
    QTimer m_killTimer;
    QTimer m_exitTimer;

    RunProgress m_progress;
    EncodingClock m_clock;
    QElapsedTimer m_wall;
    QString m_timeLeft;
};
