#pragma once

#include "platform/machine_resources.h"
#include "plan/run_plan.h"
#include "session_types.h"
#include "plan/space_check.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class BatchSession;
class RunControl;

// The way from the start button to a running plan: whether the list is ready, the
// engine's listings, the plan, the preview of a root not confirmed before, and the
// warning of disks the outputs may not fit on. Questions are asked by signals from the
// event loop and answered by calls; refusals arrive as notices. A confirmed plan is
// handed to the run control by value.
class StartGate : public QObject
{
    Q_OBJECT

public:
    StartGate(BatchSession &session, RunControl &control, QObject *parent = nullptr);

    // A start waits for the engine's listings, or for the user's answer.
    bool start_pending() const { return m_pending.has_value(); }

    void start(const RunRequest &request);
    // The answers to preview_requested() and space_warning_requested().
    void answer_preview(bool confirmed);
    void answer_space_warning(bool startAnyway);

    // Where the free space of the output disks comes from; for tests.
    void set_space_source(std::unique_ptr<SpaceSource> space) { m_space = std::move(space); }
    // What the machine offers a run; for tests and the benchmark.
    void set_machine(std::function<MachineResources()> machine) { m_machine = std::move(machine); }

signals:
    void notice_raised(const Notice &notice);
    // A run into a root not confirmed before: answer with answer_preview().
    void preview_requested(const RunPlan &plan);
    // The outputs may not fit on their disks: answer with answer_space_warning().
    void space_warning_requested(const QList<SpaceShortfall> &shortfalls);
    // start_pending() changed.
    void pending_changed();

private:
    struct Pending
    {
        enum class Step { Engine, Preview, Space };
        Step step = Step::Engine;
        RunRequest request;
        std::optional<RunPlan> plan;
    };

    void on_engine_known();
    // Refuses, with a notice, a list that cannot be run as it is.
    bool ready_to_start();
    void plan_run(const RunRequest &request);
    // Holds the start until the answer comes, and asks the question from the event loop.
    void ask(Pending pending, std::function<void()> question);
    void check_space(RunPlan plan);
    // Makes the output root and hands the plan to the run; a root that cannot be made
    // is told before any child starts.
    void run(RunPlan plan);
    void drop_pending();
    void notify(Notice::Kind kind, const QString &title, const QString &text);
    void notify_engine_missing();

    BatchSession &m_session;
    RunControl &m_control;
    std::optional<Pending> m_pending;
    QString m_confirmedRoot;
    std::unique_ptr<SpaceSource> m_space = std::make_unique<NativeSpaceSource>();
    std::function<MachineResources()> m_machine = machine_resources;
};
