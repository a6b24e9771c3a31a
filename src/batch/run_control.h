#pragma once

#include "machine_resources.h"
#include "run_plan.h"
#include "session_types.h"
#include "sleep_inhibitor.h"
#include "space_check.h"
#include "transcode_run.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class BatchSession;

// Everything of a run around the list: whether the list is ready, waiting for the
// engine's listings, the preview and the space warning, the run itself with pause and
// cancel, the machine kept awake, and what the status line and the overall bar say. The
// preview and the warning are asked for by signals and answered by calls, from the event
// loop, never from inside a child's signal. The list's rows get their statuses from here.
class RunControl : public QObject
{
    Q_OBJECT

public:
    explicit RunControl(BatchSession &session, QObject *parent = nullptr);
    ~RunControl() override;

    QString status_text() const;
    // The file names the status text mentions; empty when it mentions none.
    QString status_name() const { return m_statusName; }
    int total_progress() const { return m_totalProgress; }
    // " · 剩余约 HH:MM:SS" once the run has encoded for a while; empty while unknown.
    QString time_left() const;

    bool running() const { return m_run != nullptr; }
    // As the user left it: a cancel does not change what the pause button says.
    bool paused() const { return m_paused; }
    bool cancel_requested() const;
    // A start waits for the engine's listings, or for the user's answer.
    bool start_pending() const { return m_pending.has_value(); }
    bool engine_known() const { return m_engineKnown; }
    // The running children's process ids, in list order.
    QList<qint64> child_process_ids() const;

    // Checks the list, plans the run, asks for the preview when the root is new, warns
    // when the outputs may not fit, and starts it. Refusals arrive as notices.
    void start(const RunRequest &request);
    // The answers to preview_requested() and space_warning_requested().
    void answer_preview(bool confirmed);
    void answer_space_warning(bool startAnyway);
    void toggle_pause();
    void cancel();
    // Ends the run (its children killed) at once, so that nothing of the batch outlives
    // the window; nothing more is reported.
    void shutdown();

    // How long each engine listing may take; for tests.
    void set_listing_time_limit(int ms) { m_listingLimitMs = ms; }
    // What keeps the machine awake during a run; for tests.
    void set_sleep_inhibitor(std::unique_ptr<SleepInhibitor> inhibitor) { m_inhibitor = std::move(inhibitor); }
    // Where the free space of the output disks comes from; for tests.
    void set_space_source(std::unique_ptr<SpaceSource> space) { m_space = std::move(space); }
    // What the machine offers a run; for tests and the benchmark.
    void set_machine(std::function<MachineResources()> machine) { m_machine = std::move(machine); }

signals:
    void status_text_changed(const QString &text);
    void total_progress_changed(int percent);
    void time_left_changed(const QString &text);
    // running(), paused(), cancel_requested() or start_pending() changed.
    void run_state_changed();
    void notice_raised(const Notice &notice);
    // A run into a root not confirmed before: answer with answer_preview().
    void preview_requested(const RunPlan &plan);
    // The outputs may not fit on their disks: answer with answer_space_warning().
    void space_warning_requested(const QList<SpaceShortfall> &shortfalls);
    void run_finished(const RunOutcome &outcome);

private:
    struct Pending
    {
        enum class Step { Engine, Preview, Space };
        Step step = Step::Engine;
        RunRequest request;
        std::optional<RunPlan> plan;
    };

    void detect_engine();
    void on_engine_known(const EngineCapabilities &found);
    // Refuses, with a notice, a list that cannot be run as it is.
    bool ready_to_start();
    void plan_run(const RunRequest &request);
    // Holds the start until the answer comes, and asks the question from the event loop.
    void ask(Pending pending, std::function<void()> question);
    void check_space(RunPlan plan);
    void drop_pending();
    void launch(RunPlan plan);
    void on_item_started(quint64 id, const QString &name);
    void on_progress(quint64 id, double pct);
    void on_item_finished(const ItemEnd &end);
    void on_run_finished(bool cancelled, const QString &summary);
    void show_running_names();
    void set_status_base(const QString &text, const QString &name = {});
    void set_total_progress(int percent);
    void notify(Notice::Kind kind, const QString &title, const QString &text);

    BatchSession &m_session;
    ToolPaths m_tools;
    EngineCapabilities m_engine;
    bool m_engineKnown = false;
    int m_listingLimitMs;
    std::optional<Pending> m_pending;
    QString m_confirmedRoot;

    QPointer<TranscodeRun> m_run;
    QList<quint64> m_runningIds; // in list order
    bool m_paused = false;
    std::unique_ptr<SleepInhibitor> m_inhibitor = std::make_unique<SleepInhibitor>();
    std::unique_ptr<SpaceSource> m_space = std::make_unique<NativeSpaceSource>();
    std::function<MachineResources()> m_machine = machine_resources;
    QString m_statusBase;
    QString m_statusName;
    int m_totalProgress = 0;
};
