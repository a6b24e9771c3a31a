#pragma once

#include "item_state.h"
#include "plan/run_plan.h"
#include "run/time_left.h"

#include <QElapsedTimer>
#include <QMetaType>
#include <QObject>
#include <QSet>

#include <memory>
#include <optional>
#include <vector>

class FinishingChildren;
class ItemJob;

// How one item of a run ended.
struct ItemEnd
{
    ItemId id = 0; // the list row it came from
    ItemState state;
};
Q_DECLARE_METATYPE(ItemEnd)

// One batch, from its start to its summary: each item's life is its tasks (an encode or
// a rewrap, then the check of its output), and as many tasks run at once as the plan's
// capacity holds, so that a check runs beside the next file's rewrap or encode; items
// are started in list order, driven by their own signals on the thread
// the run lives on, reporting through its signals by the items' row ids. Pause suspends
// every running child and starts no more; cancel ends every item under way at once and
// starts no more, its ffmpeg handed over to finish its partial. Each item is written to a short
// temporary name reserved in its folder and takes its planned name only when complete,
// never replacing anything; a temporary file without media is removed, one with media
// stays. After a child finds its disk full, the items bound for that volume are marked
// with the reason and not started. Deleting the run hands its children over as a cancel
// does, returning at once, and reports nothing more.
class TranscodeRun : public QObject
{
    Q_OBJECT

public:
    // `finishing` outlives the run, and takes over the children a cancel or a close stops.
    TranscodeRun(RunPlan plan, FinishingChildren &finishing, QObject *parent = nullptr);
    ~TranscodeRun() override;

    const RunPlan &plan() const { return m_plan; }
    // Begins with the first items, once the event loop turns.
    void start();
    void pause();
    void resume();
    void cancel();
    // As the user left it: a cancel does not change it.
    bool paused() const { return m_pause; }
    bool cancel_requested() const { return m_cancel; }
    // The running children's process ids, in list order.
    QList<qint64> child_process_ids() const;
    // " · 剩余约 HH:MM:SS" once the run has encoded for a while; empty while unknown.
    QString time_left() const { return m_timeLeft; }

signals:
    void item_started(ItemId id, const QString &name);
    void progress_changed(ItemId id, double pct);
    // The item's ffmpeg has ended, and its output is being checked.
    void item_checking(ItemId id);
    void item_finished(const ItemEnd &end);
    // The share of the run's items done, those under way counted by how far they got.
    void overall_progress_changed(int percent);
    void time_left_changed(const QString &text);
    void finished(bool cancelled, const QString &summary);

private:
    void fill();
    void queue_fill();
    void start_item(int index);
    // Why an item cannot start now, before anything is written for it.
    std::optional<ItemFailure> refusal_of(const RunItem &item) const;
    void on_progress(const ItemJob *job, double pct);
    void on_job_ended(ItemJob *job, const ItemState &state, bool ran);
    void end_item(int index, const ItemState &state, bool ran);
    // What the items under way take now: an encode or a rewrap what the plan says, a
    // check what its kind of check takes.
    QList<TaskNeeds> needs_held() const;
    void update_progress();

    const RunPlan m_plan;
    FinishingChildren &m_finishing;
    std::vector<std::unique_ptr<ItemJob>> m_active; // the items under way, their output checks included
    int m_next = 0; // the first item not yet started
    int m_done = 0;
    int m_failed = 0;
    int m_stopped = 0; // items under way that a cancel stopped
    bool m_pause = false;
    bool m_cancel = false;
    bool m_ended = false;
    bool m_fillQueued = false;
    QSet<QString> m_fullVolumes; // the volumes a child found full

    RunProgress m_progress;
    int m_overall = 0;
    EncodingClock m_clock;
    QElapsedTimer m_wall;
    QString m_timeLeft;
};
