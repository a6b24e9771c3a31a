#include "run/transcode_run.h"

#include "batch_texts.h"
#include "failure_reason.h"
#include "run/output_check.h"
#include "run/output_files.h"
#include "plan/output_planner.h"
#include "plan/space_check.h"
#include "tool_runner.h"
#include "run/transcode_report.h"

#include <QFileInfo>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The details of a step of the program's own that failed, with the system's reason as
// their last line and its sentence where the cause is a common one.
FailureDetails details_of(FailureDetails details, const QString &reason)
{
    details.errorLines << reason;
    details.explanation = failure_explanation(details.errorLines);
    return details;
}

// The volume an output goes to, named by the nearest folder of its path that exists;
// empty when unknown.
QString volume_of(const QString &path)
{
    QString folder = QFileInfo(path).path();
    while (!QFileInfo::exists(folder)) {
        const QString parent = QFileInfo(folder).path();
        if (parent == folder)
            return {};
        folder = parent;
    }
    const std::optional<VolumeSpace> volume = NativeSpaceSource().volume_of(folder);
    return volume ? volume->id : QString();
}

} // namespace

TranscodeRun::TranscodeRun(RunPlan plan, QObject *parent)
    : QObject(parent)
    , m_plan(std::move(plan))
{
    for (const RunItem &item : m_plan.items)
        m_progress.items << RunProgress::Item{item.file.duration(), 0, false};
}

TranscodeRun::~TranscodeRun()
{
    // Closing mid-item: an output that holds no media yet is not left behind. A killed
    // child has to let go of it first, which takes moments. One with media stays, and
    // nothing waits for its child.
    for (const std::unique_ptr<Active> &active : m_active) {
        // An output being checked is whole; the check ends with the run.
        if (!active->child)
            continue;
        active->child->disconnect(this);
        if (holds_no_media(active->temporary, m_plan.settings.container)
            && active->child->kill_and_forget(ClosingWaitMs))
            discard_if_no_media(active->temporary, m_plan.settings.container);
    }
}

QList<qint64> TranscodeRun::child_process_ids() const
{
    QList<qint64> ids;
    for (const std::unique_ptr<Active> &active : m_active) {
        if (const qint64 pid = active->child ? active->child->process_id() : 0)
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
    for (const std::unique_ptr<Active> &active : m_active) {
        if (active->child)
            active->child->suspend();
    }
}

void TranscodeRun::resume()
{
    if (m_cancel || m_ended || !m_pause)
        return;
    m_pause = false;
    m_clock.resume(m_wall.elapsed());
    for (const std::unique_ptr<Active> &active : m_active) {
        if (active->child)
            active->child->resume();
    }
    fill();
}

void TranscodeRun::cancel()
{
    if (m_cancel || m_ended)
        return;
    m_cancel = true;
    // Ending on its own, ffmpeg would first finish the file (and rewrite it whole for
    // faststart): a cancelled item's partial need not be finished, so it is killed soon.
    for (const std::unique_ptr<Active> &active : m_active) {
        if (active->child)
            active->child->stop(CancelGraceMs);
    }
    fill();
}

void TranscodeRun::fill()
{
    m_fillQueued = false;
    if (m_ended)
        return;
    const int total = int(m_plan.items.size());
    while (!m_cancel && !m_pause && m_next < total
           && may_start_another(m_plan.capacity, holding_slots(), needs_held(), m_plan.items[m_next].needs)) {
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

bool TranscodeRun::holds_slot(const Active &active) const
{
    // A check takes a fraction of a second of one core. Where several children run at
    // once the next one starts beside it; one at a time, items still end in list order.
    return active.child || m_plan.capacity.shares == 1;
}

int TranscodeRun::holding_slots() const
{
    return int(std::count_if(m_active.begin(), m_active.end(),
                             [this](const std::unique_ptr<Active> &active) { return holds_slot(*active); }));
}

ChildNeeds TranscodeRun::needs_held() const
{
    ChildNeeds held{0, 0};
    for (const std::unique_ptr<Active> &active : m_active) {
        if (!holds_slot(*active))
            continue;
        held.shares += m_plan.items[active->index].needs.shares;
        held.memory += m_plan.items[active->index].needs.memory;
    }
    return held;
}

void TranscodeRun::start_item(int index)
{
    const RunItem &item = m_plan.items[index];
    emit item_started(item.file.id, item.file.name);
    FailureDetails details{{}, {}, item.file.path, {}, WorkerText::NotRun, {}};
    if (!item.refusal.isEmpty()) {
        end_item(index, {false, item.refusal, details}, false);
        return;
    }
    // A folder swapped for a link since the start must not lead the output elsewhere.
    if (!stays_within_root(NativeFileSystem(), folder_part(item.plannedPath, native_path_flavor()), m_plan.root,
                           native_path_flavor())) {
        end_item(index, {false, WorkerText::OutsideRoot.arg(m_plan.root), details}, false);
        return;
    }
    // Once a child has found a disk full, the items bound for it are not started only to
    // fail one by one; those bound elsewhere go on.
    if (!m_fullVolumes.isEmpty() && m_fullVolumes.contains(volume_of(item.plannedPath))) {
        details.explanation = FailureText::DiskFull;
        end_item(index, {false, failed_status(details), details}, false);
        return;
    }
    const Result<QString> temporary = reserve_temporary(item.plannedPath, native_path_flavor());
    if (!temporary) {
        end_item(index,
                 {false, WorkerText::Crashed + WorkerText::CannotReserve + temporary.error(),
                  details_of(details, temporary.error())},
                 false);
        return;
    }
    const QStringList args = QStringList{u"-progress"_s, u"pipe:1"_s} + item.args + QStringList{*temporary};
    details.command = QStringList{m_plan.tools.ffmpeg} + args;
    details.exitStatus = WorkerText::NotStarted;

    auto *child = new ToolRunner(this);
    m_active.push_back(std::make_unique<Active>(Active{
        index, child, *temporary, details, std::make_unique<ProgressTracker>(item.file.duration().value_or(0.0))}));
    Active *active = m_active.back().get();
    child->set_standard_output(ToolRunner::Output::Lines);
    child->set_standard_error(ToolRunner::Output::Collect);
    connect(child, &ToolRunner::output_lines, this, [this, active](const QStringList &lines) { on_lines(active, lines); });
    connect(child, &ToolRunner::finished, this,
            [this, active](const ToolOutcome &outcome) { on_child_finished(active, outcome); });
    child->start(m_plan.tools.ffmpeg, args);
}

void TranscodeRun::on_lines(Active *active, const QStringList &lines)
{
    for (const QString &line : lines) {
        if (m_cancel)
            return;
        if (const std::optional<double> pct = active->tracker->feed(line)) {
            double &fraction = m_progress.items[active->index].fraction;
            fraction = std::max(fraction, std::clamp(*pct / 100.0, 0.0, 1.0));
            emit progress_changed(m_plan.items[active->index].file.id, *pct);
            update_progress();
        }
    }
}

std::unique_ptr<TranscodeRun::Active> TranscodeRun::take_active(Active *active)
{
    const auto it = std::find_if(m_active.begin(), m_active.end(),
                                 [active](const std::unique_ptr<Active> &each) { return each.get() == active; });
    std::unique_ptr<Active> taken = std::move(*it);
    m_active.erase(it);
    return taken;
}

void TranscodeRun::on_child_finished(Active *active, const ToolOutcome &outcome)
{
    active->child->deleteLater();
    active->child = nullptr;
    const Outcome judged = judge(*active, outcome);
    if (!judged.ok) {
        if (judged.details.explanation == FailureText::DiskFull) {
            if (const QString volume = volume_of(m_plan.items[active->index].plannedPath); !volume.isEmpty())
                m_fullVolumes.insert(volume);
        }
        const std::unique_ptr<Active> ended = take_active(active);
        discard_if_no_media(ended->temporary, m_plan.settings.container);
        end_item(ended->index, judged, true);
        return;
    }
    // Checked before it takes its name; it holds its place in the run meanwhile.
    active->details = judged.details;
    auto *check =
        new OutputCheck(active->temporary, m_plan.tools, m_plan.items[active->index].expected, m_plan.settings, this);
    connect(check, &OutputCheck::finished, this,
            [this, active](const OutputVerdict &verdict) { on_checked(active, verdict); });
    connect(check, &OutputCheck::finished, check, &QObject::deleteLater);
    check->start();
    if (!holds_slot(*active))
        queue_fill();
}

void TranscodeRun::on_checked(Active *active, const OutputVerdict &verdict)
{
    const std::unique_ptr<Active> ended = take_active(active);
    if (!verdict.ok) {
        FailureDetails details = ended->details;
        details.explanation = verdict.text;
        end_item(ended->index, {false, WorkerText::Failed + verdict.text, details}, true);
        return;
    }
    const RunItem &item = m_plan.items[ended->index];
    const PathFlavor flavor = native_path_flavor();
    const Result<QString> finished =
        finish_output(ended->temporary, item.plannedPath, item.file.path, m_plan.settings, flavor);
    if (!finished) {
        end_item(ended->index,
                 {false, WorkerText::Crashed + WorkerText::CannotRename + finished.error(),
                  details_of(ended->details, finished.error())},
                 true);
        return;
    }
    const QString done =
        *finished == item.plannedPath ? WorkerText::Done : WorkerText::DoneAs.arg(file_name_part(*finished, flavor));
    end_item(ended->index, {true, done + item.doneNote + verdict.text, {}}, true);
}

TranscodeRun::Outcome TranscodeRun::judge(const Active &active, const ToolOutcome &outcome) const
{
    FailureDetails details = active.details;
    using End = ToolOutcome::End;
    if (outcome.end == End::FailedToStart) {
        details.errorLines = {outcome.errorString};
        return {false, m_cancel ? WorkerText::Cancelled : WorkerText::Crashed + outcome.errorString, details};
    }
    details.errorLines = last_error_lines(outcome.standardError, ErrorLinesKept);
    details.exitStatus = outcome.crashed || outcome.end == End::Abandoned ? WorkerText::KilledExit
                                                                          : WorkerText::ExitCode.arg(outcome.exitCode);
    if (m_cancel || outcome.end == End::Stopped || outcome.end == End::Abandoned)
        return {false, WorkerText::Cancelled, details};
    details.explanation = failure_explanation(details.errorLines, m_plan.items[active.index].file.facts().streams);
    if (!outcome.succeeded() || output_left_unfinished(details.errorLines)) {
        details.tellingLine = telling_error_line(details.errorLines);
        return {false, failed_status(details), details};
    }
    // The reserved file exists from the start: only what ffmpeg wrote into it counts.
    if (QFileInfo(active.temporary).size() == 0)
        return {false, WorkerText::Failed + WorkerText::NoOutput, details};
    return {true, {}, details};
}

void TranscodeRun::end_item(int index, const Outcome &outcome, bool ran)
{
    const ItemId id = m_plan.items[index].file.id;
    // An item that never ran has no progress to report.
    if (ran || outcome.ok)
        emit progress_changed(id, outcome.ok ? 100.0 : 0.0);
    if (!outcome.ok)
        ++m_failed;
    if (m_cancel && ran && !outcome.ok && outcome.msg == WorkerText::Cancelled)
        ++m_stopped;
    m_progress.items[index].ended = true;
    if (outcome.ok)
        m_progress.items[index].fraction = 1;
    ++m_done;
    emit item_finished(ItemEnd{id, outcome.ok, outcome.msg, outcome.ok ? FailureDetails{} : outcome.details});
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
