// The run: starting it with its checks and preview, pause, resume, cancel, and what the
// worker reports.
#include "batch_session.h"

#include "batch_texts.h"
#include "encoder_detection.h"
#include "format.h"
#include "output_planner.h"
#include "tools.h"
#include "transcode_worker.h"

#include <QDir>
#include <QStandardPaths>

#include <algorithm>

namespace {

// The folders offered to resolve_out_root() when a run is planned, written with the separators of
// the platform.
RootDefaults root_defaults()
{
    return {QDir::toNativeSeparators(QDir::homePath()),
            QDir::toNativeSeparators(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation))};
}

} // namespace

// Pausing leaves m_statusBase alone; the suffix exists only in the returned text.
QString BatchSession::status_text() const
{
    return m_paused ? m_statusBase + SessionText::PausedSuffix : m_statusBase;
}

void BatchSession::start_encoder_detection()
{
    // Makes start() wait while the listing runs. The finished signal carries no result: the
    // encoder is read afterwards through cached_h264_encoder().
    m_encoderKnown = false;
    auto *detection = new EncoderDetection(this);
    connect(detection, &EncoderDetection::finished, this, &BatchSession::on_encoder_known);
    connect(detection, &EncoderDetection::finished, detection, &QObject::deleteLater);
    detection->start();
}

void BatchSession::on_encoder_known()
{
    // Means that the listing has ended, not that it found an encoder; start() checks the two
    // separately.
    m_encoderKnown = true;
    if (!m_pendingStart)
        return;
    // The request is taken out before the signal, so start_pending() is already false for its
    // listeners and the same start cannot be resumed twice.
    PendingStart pending = std::move(*m_pendingStart);
    m_pendingStart.reset();
    emit run_state_changed();
    // The list may have changed while the listing ran.
    if (ready_to_start())
        begin_run(pending.request, pending.confirm);
}

bool BatchSession::ready_to_start()
{
    if (m_files.isEmpty()) {
        notify(Notice::Kind::Information, SessionText::Notice, SessionText::NoFiles);
        return false;
    }
    // Rows still being probed lack a duration too, and would be counted as unreadable below if
    // this check came later.
    if (pending_probes() > 0) {
        notify(Notice::Kind::Information, SessionText::Notice, SessionText::StillProbing);
        return false;
    }
    int unreadable = 0;
    for (int row = 0; row < m_files.size(); ++row)
        unreadable += m_files.item(row).duration ? 0 : 1;
    if (unreadable > 0) {
        notify(Notice::Kind::Information, SessionText::Notice, SessionText::UnreadableFiles.arg(unreadable));
        return false;
    }
    return true;
}

void BatchSession::start(const RunRequest &request, PreviewConfirm confirm)
{
    if (running() || start_pending() || !ready_to_start())
        return;
    // The preview names the encoder and the run needs it: wait for the listing, and go
    // on once it has ended. While none has been found the listing runs again, since the
    // tools may have been put in place meanwhile; never on this thread.
    const bool listAgain = m_encoderKnown && !cached_h264_encoder().found();
    if (!m_encoderKnown || listAgain) {
        // Stored before a new detection starts, so that on_encoder_known() has a request to
        // resume. If the earlier listing is still running, its end resumes this one.
        m_pendingStart = PendingStart{request, std::move(confirm)};
        emit run_state_changed();
        if (listAgain)
            start_encoder_detection();
        return;
    }
    begin_run(request, confirm);
}

void BatchSession::begin_run(const RunRequest &request, const PreviewConfirm &confirm)
{
    // An absent spec means plan_run() has already told the user why, so nothing more is reported
    // here.
    std::optional<RunSpec> spec = plan_run(request);
    if (spec && confirm_root(*spec, confirm))
        launch(std::move(*spec));
}

// Builds the run's own copy of the list. Items, ids and output paths share one index, which the
// worker's reports use as well.
std::optional<RunSpec> BatchSession::plan_run(const RunRequest &request)
{
    RunSpec spec;
    spec.items = m_files.items();
    spec.choice = request.choice;
    QStringList sources;
    sources.reserve(spec.items.size());
    // Sources are gathered in row order, because the planned paths are later paired with the items
    // by position.
    for (int row = 0; row < spec.items.size(); ++row) {
        sources << spec.items[row].path;
        spec.ids << m_files.id_at(row);
    }
    const PathFlavor flavor = native_path_flavor();
    NativeFileSystem disk;
    QString error;
    const std::optional<OutputPlan> plan =
        plan_output_paths(resolve_out_root(request.outputField, root_defaults(), disk, flavor), sources,
                          request.mirror, container_key(request.choice), disk, flavor, &error);
    if (!plan) {
        notify(Notice::Kind::Warning, SessionText::ErrorTitle, error);
        return std::nullopt;
    }
    spec.root = plan->root;
    spec.outPaths = plan->paths;
    return spec;
}

bool BatchSession::confirm_root(const RunSpec &spec, const PreviewConfirm &confirm)
{
    // A root confirmed once is not asked about again, whatever else changed.
    if (!m_confirmedRoot.isEmpty() && spec.root == m_confirmedRoot)
        return true;
    const H264Encoder encoder = cached_h264_encoder();
    QString error;
    // A trial build for the first file: the arguments are thrown away and only success counts.
    // Calling first() needs a list that is not empty, which ready_to_start() has made sure of.
    if (!build_ffmpeg_args_with(encoder, spec.items.first().path, spec.outPaths.first(), spec.choice, &error)) {
        notify(Notice::Kind::Warning, SessionText::EngineMissingTitle,
               error + QStringLiteral("\n\n") + SessionText::EngineMissingHelp);
        return false;
    }
    if (!confirm(spec, encoder.name))
        return false;
    // Replaces the root confirmed before, so going back to an earlier folder asks again.
    m_confirmedRoot = spec.root;
    return true;
}

void BatchSession::launch(RunSpec spec)
{
    m_files.reset_statuses();
    set_total_progress(0);
    // Cleared before the status is set, since status_text() would otherwise add the paused suffix
    // to the new run's first text.
    m_paused = false;
    m_cancelRequested = false;
    set_status_base(SessionText::Preparing);

    m_run = std::move(spec);
    // One progress entry for each run item, in the same order, so that the worker's index fits
    // both lists. Each starts at fraction 0 and not ended.
    m_progress = RunProgress{};
    for (const BatchItem &item : std::as_const(m_run.items))
        m_progress.items << RunProgress::Item{item.duration, 0, false};
    // The wall timer must run first, because m_clock is given its readings from it here and at
    // each pause and resume.
    m_wall.start();
    m_clock.start(m_wall.elapsed());
    update_time_left();
    // The worker reads only the run's own copy, never the live list.
    ArgsFn args = [items = m_run.items, choice = m_run.choice](int idx, const QString &output, QString *error) {
        return build_ffmpeg_args(items[idx].path, output, choice, error);
    };
    auto *worker = new TranscodeWorker(m_run.items, m_run.outPaths, std::move(args), this);
    m_worker = worker;
    // The connections are queued explicitly, so the slots run from the event loop of the session's
    // thread, whichever thread emits, and in the order of emission.
    connect(worker, &TranscodeWorker::sig_progress, this, &BatchSession::on_progress, Qt::QueuedConnection);
    connect(worker, &TranscodeWorker::sig_total, this, &BatchSession::on_total, Qt::QueuedConnection);
    connect(worker, &TranscodeWorker::sig_file_done, this, &BatchSession::on_file_done, Qt::QueuedConnection);
    connect(worker, &TranscodeWorker::sig_all_done, this, &BatchSession::on_all_done, Qt::QueuedConnection);
    connect(worker, &TranscodeWorker::sig_current, this, &BatchSession::on_current, Qt::QueuedConnection);
    connect(worker, &TranscodeWorker::sig_file_failed, this, &BatchSession::on_file_failed, Qt::QueuedConnection);
    // Released only once its thread has finished, which may be after sig_all_done arrives.
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    // The machine stays awake from here until the run ends, paused or not.
    m_inhibitor->acquire();
    emit run_state_changed();
    worker->start();
}

void BatchSession::toggle_pause()
{
    // Once a cancel has been asked for, pausing would only hold up the stop.
    if (!m_worker || m_cancelRequested)
        return;
    // Worker and clock are switched together, since the time estimate takes its encoding seconds
    // from the clock.
    if (m_paused) {
        m_worker->resume();
        m_clock.resume(m_wall.elapsed());
    } else {
        m_worker->pause();
        m_clock.pause(m_wall.elapsed());
    }
    m_paused = !m_paused;
    emit status_text_changed(status_text());
    emit run_state_changed();
}

void BatchSession::cancel()
{
    if (!m_worker || m_cancelRequested)
        return;
    // The worker is only asked to stop. The run counts as going on until on_all_done() clears the
    // worker and this flag.
    m_worker->cancel();
    m_cancelRequested = true;
    emit run_state_changed();
}

int BatchSession::row_of_run_item(int idx) const
{
    // Goes through the id because rows may have moved since the launch. An index out of range
    // gives a default id instead of failing.
    return m_files.row_of(m_run.ids.value(idx));
}

void BatchSession::on_current(int idx, const QString &name)
{
    set_status_base(SessionText::Processing.arg(name));
    if (const int row = row_of_run_item(idx); row >= 0)
        m_files.set_status(row, SessionText::Transcoding, FileListModel::Tone::Working);
}

void BatchSession::on_progress(int idx, double pct)
{
    if (idx >= 0 && idx < m_progress.items.size()) {
        double &fraction = m_progress.items[idx].fraction;
        // The fraction never falls and stays within 0 to 1: after 50 percent, a report of 45
        // leaves it at 0.5, and one of 120 raises it to 1. The row's text below uses the reported
        // value.
        fraction = std::max(fraction, std::clamp(pct / 100.0, 0.0, 1.0));
        update_time_left();
    }
    if (const int row = row_of_run_item(idx); row >= 0)
        m_files.set_status(row, SessionText::TranscodingPercent.arg(qint64(round_half_even(pct))),
                           FileListModel::Tone::Working);
}

void BatchSession::on_total(int done, int total)
{
    // Rounded down, so 2 of 3 shows 66; the check avoids dividing by zero.
    set_total_progress(total == 0 ? 0 : done * 100 / total);
}

void BatchSession::on_file_done(int idx, bool ok, const QString &msg)
{
    if (idx >= 0 && idx < m_progress.items.size()) {
        // A failed item is marked as ended too, but keeps the fraction it had reached; only
        // success sets it to 1.
        m_progress.items[idx].ended = true;
        if (ok)
            m_progress.items[idx].fraction = 1;
        update_time_left();
    }
    const int row = row_of_run_item(idx);
    if (row < 0)
        return;
    m_files.set_status(row, msg, ok ? FileListModel::Tone::Done : FileListModel::Tone::Failed);
}

void BatchSession::on_file_failed(int idx, const FailureDetails &details)
{
    if (const int row = row_of_run_item(idx); row >= 0)
        m_files.set_failure(row, details);
}

void BatchSession::on_all_done(bool cancelled, const QString &summary)
{
    // Only the pointer is dropped here. The worker deletes itself once its thread has finished,
    // which may be later than this call.
    m_worker = nullptr;
    m_inhibitor->release();
    // Both flags are reset before the summary is set, so that it does not appear with the paused
    // suffix.
    m_paused = false;
    m_cancelRequested = false;
    update_time_left();
    set_status_base(summary);
    emit run_state_changed();
    // The run's copy is not cleared at the end, so its root can still be read here.
    emit run_finished(RunOutcome{cancelled, summary, m_run.root});
}

void BatchSession::set_status_base(const QString &text)
{
    m_statusBase = text;
    emit status_text_changed(status_text());
}

void BatchSession::set_total_progress(int percent)
{
    if (m_totalProgress == percent)
        return;
    m_totalProgress = percent;
    emit total_progress_changed(percent);
}

void BatchSession::update_time_left()
{
    QString text;
    // Without a run or an estimate the text stays empty, which clears the display.
    if (running()) {
        m_progress.encodingSeconds = m_clock.seconds(m_wall.elapsed());
        if (const std::optional<qint64> seconds = estimate_seconds_left(m_progress))
            text = time_left_text(*seconds);
    }
    // This is called on each progress report, so listeners are told only when the text differs.
    if (text == m_timeLeft)
        return;
    m_timeLeft = text;
    emit time_left_changed(m_timeLeft);
}
