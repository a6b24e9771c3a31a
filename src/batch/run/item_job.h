#pragma once

#include "item_state.h"
#include "plan/run_plan.h"

#include <QObject>

#include <memory>

class FinishingChildren;
class OutputCheck;
class ProgressTracker;
class ToolRunner;
struct OutputVerdict;
struct ToolOutcome;

// One item of a run, from its temporary name to its planned one: reserves the temporary
// name in the output's folder, runs ffmpeg into it, judges how ffmpeg ended, has the
// output checked, and gives it its name (with its brand and date put right). It reports
// how far ffmpeg got and, once, how the item ended. Cancelled or deleted while ffmpeg
// runs, it hands ffmpeg over to finish its file.
class ItemJob : public QObject
{
    Q_OBJECT

public:
    // How many lines of an item's standard error are kept for its details.
    static constexpr int ErrorLinesKept = 50;

    // `plan` and `finishing` outlive the job.
    ItemJob(const RunPlan &plan, int index, FinishingChildren &finishing, QObject *parent = nullptr);
    ~ItemJob() override;

    int index() const { return m_index; }
    // Reserves the temporary name and starts ffmpeg; where the name cannot be had, ends
    // at once, before returning.
    void start();
    void suspend();
    void resume();
    // Ends the item at once, as cancelled: ffmpeg is handed over to finish its partial,
    // which stays under its temporary name. An output being checked is left whole under
    // its temporary name, unchecked.
    void cancel();
    // Whether ffmpeg is still running; once it has ended, the output is being checked.
    bool child_running() const { return m_child != nullptr; }
    qint64 process_id() const;

signals:
    void progressed(double percent);
    // ffmpeg has ended, and the output check begun.
    void child_ended();
    // How the item ended; `ran` is false where no ffmpeg was started.
    void ended(const ItemState &state, bool ran);

private:
    // Hands ffmpeg over to finish its file; nothing more is heard of it.
    void let_child_finish();
    void on_lines(const QStringList &lines);
    void on_child_finished(const ToolOutcome &outcome);
    void on_checked(const OutputVerdict &verdict);
    // The item's state from how ffmpeg ended: failed or cancelled, or nothing when it
    // left an output to check.
    std::optional<ItemState> judge(const ToolOutcome &outcome);
    // A failed or cancelled end with the details gathered so far.
    ItemState end_state(ItemPhase phase, const ItemFailure &failure = {}) const;
    void fail(const ItemFailure &failure, bool ran);
    // A step of the program's own that could not write: the cause its system code tells,
    // else `otherwise` with the system's words.
    void fail_to_write(const QString &error, WriteError write, FailureCause otherwise, bool ran);

    const RunPlan &m_plan;
    FinishingChildren &m_finishing;
    const RunItem &m_item;
    const int m_index;
    ToolRunner *m_child = nullptr; // none once it has ended
    OutputCheck *m_check = nullptr; // while the output is checked
    QString m_temporary;
    FailureDetails m_details;
    std::unique_ptr<ProgressTracker> m_tracker;
    bool m_cancel = false;
    bool m_damaged = false; // ffmpeg told of more decoding errors than a healthy source gives
};
