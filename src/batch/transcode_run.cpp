#include "transcode_run.h"

#include "batch_texts.h"
#include "child_process.h"
#include "failure_reason.h"
#include "output_files.h"
#include "output_planner.h"
#include "tool_runner.h"
#include "transcode_report.h"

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

} // namespace

TranscodeRun::TranscodeRun(RunPlan plan, QObject *parent)
    : QObject(parent)
    , m_plan(std::move(plan))
{
    m_killTimer.setSingleShot(true);
    m_exitTimer.setSingleShot(true);
    // Ending on its own, ffmpeg would first finish the file (and rewrite it whole for
    // faststart): a cancelled item's partial need not be finished, so it is killed.
    connect(&m_killTimer, &QTimer::timeout, this, [this] {
        if (m_child)
            m_child->kill();
    });
    connect(&m_exitTimer, &QTimer::timeout, this, &TranscodeRun::stop_waiting_for_child);
    for (const RunItem &item : m_plan.items)
        m_progress.items << RunProgress::Item{item.file.duration, 0, false};
}

TranscodeRun::~TranscodeRun()
{
    if (!m_child)
        return;
    // Closing mid-item: an output that holds no media yet is not left behind. The killed
    // child has to let go of it first, which takes moments. One with media stays, and
    // nothing waits for its child.
    m_child->disconnect(this);
    if (holds_no_media(m_temporary, m_plan.settings.muxer) && m_child->kill_and_wait(ClosingWaitMs))
        discard_if_no_media(m_temporary, m_plan.settings.muxer);
}

qint64 TranscodeRun::child_process_id() const
{
    return m_child ? m_child->process_id() : 0;
}

void TranscodeRun::start()
{
    m_wall.start();
    m_clock.start(m_wall.elapsed());
    QMetaObject::invokeMethod(this, &TranscodeRun::next, Qt::QueuedConnection);
}

void TranscodeRun::pause()
{
    // A child that is being cancelled must be able to stop.
    if (m_cancel || m_ended || m_pause)
        return;
    m_pause = true;
    m_clock.pause(m_wall.elapsed());
    if (m_child && m_child->control())
        m_child->control()->suspend();
}

void TranscodeRun::resume()
{
    if (m_cancel || m_ended || !m_pause)
        return;
    m_pause = false;
    m_clock.resume(m_wall.elapsed());
    if (m_child && m_child->control())
        m_child->control()->resume();
    if (m_holding) {
        m_holding = false;
        next();
    }
}

void TranscodeRun::cancel()
{
    if (m_cancel || m_ended)
        return;
    m_cancel = true;
    m_pause = false;
    if (m_holding) {
        m_holding = false;
        next();
        return;
    }
    if (m_child && m_child->control()) {
        // Ending a suspended child resumes it, so that it can stop.
        m_child->control()->terminate();
        m_killTimer.start(CancelGraceMs);
        m_exitTimer.start(ExitWaitMs);
    }
}

void TranscodeRun::next()
{
    const int total = int(m_plan.items.size());
    // A cancel that came during the last item ends that item, not the batch.
    const bool cancelled = m_cancel && m_idx < total;
    if (cancelled || m_idx >= total) {
        m_ended = true;
        update_time_left();
        emit finished(cancelled, run_summary(m_done, m_failed, cancelled));
        return;
    }
    if (m_pause) {
        m_holding = true;
        return;
    }
    emit item_started(m_idx, m_plan.items[m_idx].file.name);
    run_item();
}

void TranscodeRun::run_item()
{
    const RunItem &item = m_plan.items[m_idx];
    m_details = FailureDetails{{}, item.file.path, {}, WorkerText::NotRun, {}};
    if (!item.refusal.isEmpty()) {
        end_item({false, item.refusal, m_details}, false);
        return;
    }
    // A folder swapped for a link since the start must not lead the output elsewhere.
    if (!stays_within_root(NativeFileSystem(), folder_part(item.plannedPath, native_path_flavor()), m_plan.root,
                           native_path_flavor())) {
        end_item({false, WorkerText::OutsideRoot.arg(m_plan.root), m_details}, false);
        return;
    }
    QString error;
    const std::optional<QString> temporary = reserve_temporary(item.plannedPath, native_path_flavor(), &error);
    if (!temporary) {
        end_item({false, WorkerText::Crashed + WorkerText::CannotReserve + error, details_of(m_details, error)}, false);
        return;
    }
    m_temporary = *temporary;
    const QStringList args = QStringList{u"-progress"_s, u"pipe:1"_s} + item.args + QStringList{m_temporary};
    m_details.command = QStringList{m_plan.tools.ffmpeg} + args;
    m_details.exitStatus = WorkerText::NotStarted;
    m_tracker = std::make_unique<ProgressTracker>(item.file.duration.value_or(0.0));

    auto *child = new ToolRunner(this);
    m_child = child;
    child->set_standard_output(ToolRunner::Output::Lines);
    child->set_standard_error(ToolRunner::Output::Collect);
    connect(child, &ToolRunner::output_lines, this, &TranscodeRun::on_lines);
    connect(child, &ToolRunner::finished, this, &TranscodeRun::on_child_finished);
    // A request that came before the child had started applies now.
    connect(child, &ToolRunner::started, this, [this, child] {
        if (m_cancel) {
            child->kill();
        } else if (m_pause) {
            child->control()->suspend();
        }
    });
    child->start(m_plan.tools.ffmpeg, args);
}

void TranscodeRun::on_lines(const QStringList &lines)
{
    for (const QString &line : lines) {
        if (m_cancel)
            return;
        if (const std::optional<double> pct = m_tracker->feed(line)) {
            double &fraction = m_progress.items[m_idx].fraction;
            fraction = std::max(fraction, std::clamp(*pct / 100.0, 0.0, 1.0));
            update_time_left();
            emit progress_changed(m_idx, *pct);
        }
    }
}

void TranscodeRun::on_child_finished(const ToolOutcome &outcome)
{
    m_killTimer.stop();
    m_exitTimer.stop();
    m_child->deleteLater();
    m_child = nullptr;
    const Outcome judged = judge(outcome);
    if (!judged.ok)
        discard_if_no_media(m_temporary, m_plan.settings.muxer);
    end_item(judged, true);
}

TranscodeRun::Outcome TranscodeRun::judge(const ToolOutcome &outcome)
{
    FailureDetails details = m_details;
    if (m_cancel)
        return {false, WorkerText::Cancelled, details};
    if (!outcome.started) {
        details.errorLines = {outcome.errorString};
        return {false, WorkerText::Crashed + outcome.errorString, details};
    }
    details.errorLines = last_error_lines(outcome.standardError, ErrorLinesKept);
    details.exitStatus = outcome.crashed ? WorkerText::KilledExit : WorkerText::ExitCode.arg(outcome.exitCode);
    details.explanation = failure_explanation(details.errorLines);
    if (outcome.crashed || outcome.exitCode != 0) {
        const QString reason = telling_error_line(details.errorLines);
        return {false, WorkerText::Failed + (reason.isEmpty() ? WorkerText::UnknownError : reason), details};
    }
    // The reserved file exists from the start: only what ffmpeg wrote into it counts.
    if (QFileInfo(m_temporary).size() == 0)
        return {false, WorkerText::Failed + WorkerText::NoOutput, details};

    // Nothing of the source's Dolby Vision is left in an H.264 output but the brand.
    if (!m_plan.settings.streamCopy && m_plan.settings.muxer == "mp4"_L1)
        drop_dolby_brand(m_temporary);
    const RunItem &item = m_plan.items[m_idx];
    const PathFlavor flavor = native_path_flavor();
    const FinishedOutput finished = finish_output(m_temporary, item.plannedPath, output_base_name(item.file.name),
                                                  m_plan.settings.container, flavor);
    if (!finished.moved)
        return {false, WorkerText::Crashed + WorkerText::CannotRename + finished.error, details_of(details, finished.error)};
    QString msg = finished.path == item.plannedPath ? WorkerText::Done
                                                    : WorkerText::DoneAs.arg(file_name_part(finished.path, flavor));
    if (item.toneMappingUnavailable)
        msg += WorkerText::NoToneMapping;
    return {true, msg, {}};
}

void TranscodeRun::stop_waiting_for_child()
{
    // A killed child that has still not gone is left to be reaped when it does; the run
    // goes on without it.
    if (!m_child)
        return;
    ToolRunner *child = m_child;
    m_child = nullptr;
    child->disconnect(this);
    child->deleteLater();
    discard_if_no_media(m_temporary, m_plan.settings.muxer);
    FailureDetails details = m_details;
    details.exitStatus = WorkerText::KilledExit;
    end_item({false, WorkerText::Cancelled, details}, true);
}

void TranscodeRun::end_item(const Outcome &outcome, bool ran)
{
    const int idx = m_idx;
    // An item that never ran has no progress to report.
    if (ran || outcome.ok)
        emit progress_changed(idx, outcome.ok ? 100.0 : 0.0);
    if (!outcome.ok) {
        emit item_failed(idx, outcome.details);
        ++m_failed;
    }
    m_progress.items[idx].ended = true;
    if (outcome.ok)
        m_progress.items[idx].fraction = 1;
    update_time_left();
    emit item_finished(idx, outcome.ok, outcome.msg);
    ++m_done;
    ++m_idx;
    emit total_changed(m_done, int(m_plan.items.size()));
    // The next item starts from the event loop, never from inside this one's end.
    QMetaObject::invokeMethod(this, &TranscodeRun::next, Qt::QueuedConnection);
}

void TranscodeRun::update_time_left()
{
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
