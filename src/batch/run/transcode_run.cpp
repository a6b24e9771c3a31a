#include "run/transcode_run.h"

#include "batch_texts.h"
#include "plan/output_planner.h"
#include "plan/space_check.h"
#include "run/item_job.h"
#include "run/transcode_report.h"

#include <QFileInfo>

#include <algorithm>

namespace {

// The volume an output goes to; empty when unknown.
QString volume_of(const QString &path)
{
    const std::optional<VolumeSpace> volume = NativeSpaceSource().volume_of(QFileInfo(path).path());
    return volume ? volume->id : QString();
}

} // namespace

TranscodeRun::TranscodeRun(RunPlan plan, FinishingChildren &finishing, QObject *parent)
    : QObject(parent)
    , m_plan(std::move(plan))
    , m_finishing(finishing)
{
    for (const RunItem &item : m_plan.items)
        m_progress.items << RunProgress::Item{item.file.duration(), 0, false};
}

// Each job hands its child over as it goes.
TranscodeRun::~TranscodeRun() = default;

QList<qint64> TranscodeRun::child_process_ids() const
{
    QList<qint64> ids;
    for (const std::unique_ptr<ItemJob> &job : m_active) {
        if (const qint64 pid = job->process_id())
            ids << pid;
    }
    return ids;
}

void TranscodeRun::start()
{
    m_wall.start();
    m_clock.start(0);
    // Paused before it began, the run has not been encoding since.
    if (m_pause)
        m_clock.pause(0);
    m_fillQueued = true;
    QMetaObject::invokeMethod(this, &TranscodeRun::fill, Qt::QueuedConnection);
}

void TranscodeRun::pause()
{
    // A child that is being cancelled must be able to stop.
    if (m_cancel || m_ended || m_pause)
        return;
    m_pause = true;
    m_clock.pause(m_wall.isValid() ? m_wall.elapsed() : 0);
    for (const std::unique_ptr<ItemJob> &job : m_active)
        job->suspend();
}

void TranscodeRun::resume()
{
    if (m_cancel || m_ended || !m_pause)
        return;
    m_pause = false;
    m_clock.resume(m_wall.elapsed());
    for (const std::unique_ptr<ItemJob> &job : m_active)
        job->resume();
    fill();
}

void TranscodeRun::cancel()
{
    if (m_cancel || m_ended)
        return;
    m_cancel = true;
    for (const std::unique_ptr<ItemJob> &job : m_active)
        job->cancel();
    fill();
}

void TranscodeRun::fill()
{
    m_fillQueued = false;
    if (m_ended)
        return;
    const int total = int(m_plan.items.size());
    while (!m_cancel && !m_pause && m_next < total
           && may_start_another(m_plan.capacity, needs_held(), m_plan.items[m_next].needs)) {
        start_item(m_next++);
    }
    if (!m_active.empty() || (m_next < total && !m_cancel))
        return;
    // A cancel ends the batch when it left an item unstarted or stopped one under way;
    // one that found nothing running (a refusal at the end) ends nothing.
    const bool cancelled = m_cancel && (m_next < total || m_stopped > 0);
    m_ended = true;
    update_progress();
    emit finished(cancelled, run_summary(m_done, m_failed, cancelled));
}

QList<TaskNeeds> TranscodeRun::needs_held() const
{
    QList<TaskNeeds> held;
    for (const std::unique_ptr<ItemJob> &job : m_active) {
        const RunItem &item = m_plan.items[job->index()];
        // Only a copy's check decodes its picture; any other reads what the output holds.
        held << (job->child_running() ? item.needs : check_needs(m_plan.settings.streamCopy && item.expected.video));
    }
    return held;
}

void TranscodeRun::start_item(int index)
{
    const RunItem &item = m_plan.items[index];
    emit item_started(item.file.id, item.file.name);
    if (const std::optional<ItemFailure> refusal = refusal_of(item)) {
        ItemState state;
        state.phase = ItemPhase::Failed;
        state.failure = *refusal;
        state.details = {{}, item.file.path, {}, WorkerText::NotRun, {}};
        end_item(index, state, false);
        return;
    }
    auto *job = new ItemJob(m_plan, index, m_finishing);
    m_active.emplace_back(job);
    connect(job, &ItemJob::progressed, this, [this, job](double pct) { on_progress(job, pct); });
    connect(job, &ItemJob::child_ended, this, [this, id = item.file.id] {
        emit item_checking(id);
        // Its check takes less than its child did: the next task may fit beside it.
        queue_fill();
    });
    connect(job, &ItemJob::ended, this,
            [this, job](const ItemState &state, bool ran) { on_job_ended(job, state, ran); });
    job->start();
}

std::optional<ItemFailure> TranscodeRun::refusal_of(const RunItem &item) const
{
    if (item.refusal)
        return item.refusal;
    // A folder swapped for a link since the start must not lead the output elsewhere.
    if (!stays_within_root(NativeFileSystem(), folder_part(item.plannedPath, native_path_flavor()), m_plan.root,
                           native_path_flavor())) {
        return ItemFailure{FailureCause::OutsideRoot, m_plan.root};
    }
    // Once a child has found a disk full, the items bound for it are not started only to
    // fail one by one; those bound elsewhere go on.
    if (!m_fullVolumes.isEmpty() && m_fullVolumes.contains(volume_of(item.plannedPath)))
        return ItemFailure{FailureCause::DiskFull, {}};
    return std::nullopt;
}

void TranscodeRun::on_progress(const ItemJob *job, double pct)
{
    if (m_cancel)
        return;
    double &fraction = m_progress.items[job->index()].fraction;
    fraction = std::max(fraction, std::clamp(pct / 100.0, 0.0, 1.0));
    emit progress_changed(m_plan.items[job->index()].file.id, pct);
    update_progress();
}

void TranscodeRun::on_job_ended(ItemJob *job, const ItemState &state, bool ran)
{
    const auto it = std::find_if(m_active.begin(), m_active.end(),
                                 [job](const std::unique_ptr<ItemJob> &each) { return each.get() == job; });
    // Let go of from inside its own signal: deleted once the event loop turns.
    it->release()->deleteLater();
    m_active.erase(it);
    const int index = job->index();
    if (state.phase == ItemPhase::Failed && state.failure.cause == FailureCause::DiskFull) {
        if (const QString volume = volume_of(m_plan.items[index].plannedPath); !volume.isEmpty())
            m_fullVolumes.insert(volume);
    }
    end_item(index, state, ran);
}

void TranscodeRun::end_item(int index, const ItemState &state, bool ran)
{
    const ItemId id = m_plan.items[index].file.id;
    const bool ok = state.phase == ItemPhase::Done;
    // An item that never ran has no progress to report.
    if (ran || ok)
        emit progress_changed(id, ok ? 100.0 : 0.0);
    if (!ok)
        ++m_failed;
    if (m_cancel && ran && state.phase == ItemPhase::Cancelled)
        ++m_stopped;
    m_progress.items[index].ended = true;
    if (ok)
        m_progress.items[index].fraction = 1;
    ++m_done;
    emit item_finished(ItemEnd{id, state});
    update_progress();
    queue_fill();
}

void TranscodeRun::queue_fill()
{
    // What comes next starts from the event loop, never from inside an item's end.
    if (m_fillQueued)
        return;
    m_fillQueued = true;
    QMetaObject::invokeMethod(this, &TranscodeRun::fill, Qt::QueuedConnection);
}

void TranscodeRun::update_progress()
{
    if (const int overall = overall_percent(m_progress); overall != m_overall) {
        m_overall = overall;
        emit overall_progress_changed(m_overall);
    }
    QString text;
    if (!m_ended) {
        m_progress.encodingSeconds = m_clock.seconds(m_wall.elapsed());
        if (const std::optional<qint64> seconds = estimate_seconds_left(m_progress))
            text = time_left_text(*seconds);
    }
    if (text == m_timeLeft)
        return;
    m_timeLeft = text;
    emit time_left_changed(m_timeLeft);
}
