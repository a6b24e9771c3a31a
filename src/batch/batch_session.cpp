/*
 * Takes the batch from added paths to a finished run. Rows without a duration are queued for
 * probing, and a start passes checks, planning and confirmations before a TranscodeRun is created.
 * At most one run exists, held in m_run, and its signals are turned into row statuses, status text
 * and progress. Probe results and run items find their row through the item id, so results for a
 * removed row are dropped. Engine detection begins with the first event loop turn; a start that
 * cannot use its result yet is parked in m_pendingStart and taken up again by on_engine_known().
 */
#include "batch_session.h"

#include "batch_texts.h"
#include "engine_detection.h"
#include "file_intake.h"
#include "format.h"
#include "transcode_run.h"

#include <QDir>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>

namespace {

// Qt returns paths with forward slashes on every platform, so both are converted to the form
// native to the system.
RootDefaults root_defaults()
{
    return {QDir::toNativeSeparators(QDir::homePath()),
            QDir::toNativeSeparators(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation))};
}

} // namespace

BatchSession::BatchSession(QObject *parent)
    : QObject(parent)
    , m_hint(SessionText::DefaultHint)
    , m_listingLimitMs(EngineDetection::DefaultTimeLimitMs)
    , m_statusBase(SessionText::Idle)
{
    // As children, the two members follow this object if it is moved to another thread. They are
    // destroyed before the QObject base deletes its children, and detach themselves then, so they
    // are not deleted twice.
    m_files.setParent(this);
    m_probes.setParent(this);
    connect(&m_probes, &ProbeQueue::probed, this, &BatchSession::on_probed);
    connect(&m_probes, &ProbeQueue::drained, this, [this] { set_hint(SessionText::DefaultHint); });
    // The listings may take seconds (a cold start of a large ffmpeg scanned by an
    // antivirus), so they run beside the event loop, from its first turn.
    QMetaObject::invokeMethod(this, &BatchSession::detect_engine, Qt::QueuedConnection);
}

BatchSession::~BatchSession()
{
    // Called while the members still exist: the run is a child object, and left to the QObject
    // base it would outlive m_files and the inhibitor. After an earlier shutdown() there is no run
    // left and the call ends at the null check.
    shutdown();
}

QString BatchSession::status_text() const
{
    // The suffix is added on reading and never stored, so resuming only has to announce the text
    // again.
    return paused() ? m_statusBase + SessionText::PausedSuffix : m_statusBase;
}

QString BatchSession::time_left() const
{
    return m_run ? m_run->time_left() : QString();
}

bool BatchSession::cancel_requested() const
{
    return m_run && m_run->cancel_requested();
}

void BatchSession::set_tool_time_limit(int ms)
{
    // The listing limit is read when detect_engine() runs. As the constructor only queues that
    // call, a limit set before the first event loop turn already applies to the first listing.
    m_probes.set_time_limit(ms);
    m_listingLimitMs = ms;
}

void BatchSession::add_paths(const QStringList &paths, bool isFolder)
{
    QSet<QString> known;
    known.reserve(m_files.size());
    for (int row = 0; row < m_files.size(); ++row)
        known.insert(m_files.item(row).path);
    const Intake intake = collect_new_videos(paths, isFolder, known, native_path_flavor());
    // Both reasons for skipping go into one notice, which is raised even when no file was added.
    QStringList skipped;
    if (intake.notVideos > 0)
        skipped << SessionText::SkippedTypes.arg(intake.notVideos);
    if (intake.unreadableNames > 0)
        skipped << SessionText::SkippedNames.arg(intake.unreadableNames);
    if (!skipped.isEmpty())
        notify(Notice::Kind::Information, SessionText::Notice, skipped.join(u'\n'));
    if (intake.added.isEmpty())
        return;
    m_files.append(intake.added);
    // Set before the rows are queued, so that the drained signal they lead to comes later and puts
    // the default hint back.
    set_hint(SessionText::AddedHint.arg(intake.added.size()));
    queue_unprobed();
}

void BatchSession::queue_unprobed()
{
    // Tools copied beside the program since the last look are found now.
    m_tools = locate_tools(m_tools);
    m_probes.set_tools(m_tools);
    // Rows still without a duration, those whose earlier probe failed among them.
    for (int row = 0; row < m_files.size(); ++row) {
        // The id travels with the probe instead of the row number, since rows may shift or vanish
        // before the result arrives.
        if (!m_files.item(row).duration)
            m_probes.enqueue(m_files.id_at(row), m_files.item(row).path);
    }
}

void BatchSession::on_probed(FileListModel::ItemId id, const std::optional<ProbeResult> &result)
{
    // The row may have been removed while its probe ran. An absent result is handed on as well, so
    // the model learns of failed probes too.
    if (const int row = m_files.row_of(id); row >= 0)
        m_files.set_probe_result(row, result);
}

// True tells the caller to stop, the user having been told why; without a run it stays silent.
bool BatchSession::refuse_during_run(const QString &text)
{
    if (running())
        notify(Notice::Kind::Warning, SessionText::Notice, text);
    return running();
}

void BatchSession::clear()
{
    if (refuse_during_run(SessionText::CannotClearWhileRunning))
        return;
    // A start still waiting for the listings is not dropped here: ready_to_start() refuses it
    // later, when it finds the list empty.
    m_files.clear();
    m_probes.clear();
    set_total_progress(0);
    set_status_base(SessionText::Idle);
}

void BatchSession::remove_rows(const QList<int> &rows)
{
    if (rows.isEmpty() || refuse_during_run(SessionText::CannotRemoveWhileRunning))
        return;
    // The probes are dropped first because ids are looked up by row number, and after the removal
    // the same numbers would name other files.
    for (const int row : rows)
        m_probes.drop(m_files.id_at(row));
    m_files.remove_rows(rows);
}

void BatchSession::remove_unreadable()
{
    if (refuse_during_run(SessionText::CannotRemoveWhileRunning))
        return;
    // All rows are collected before one is removed, so the numbers stay valid. With none found,
    // remove_rows() returns at once.
    QList<int> rows;
    for (int row = 0; row < m_files.size(); ++row) {
        if (m_files.unreadable(row))
            rows << row;
    }
    remove_rows(rows);
}

void BatchSession::set_hint(const QString &text)
{
    if (m_hint == text)
        return;
    m_hint = text;
    emit hint_changed(m_hint);
}

void BatchSession::notify(Notice::Kind kind, const QString &title, const QString &text)
{
    emit notice_raised(Notice{kind, title, text});
}

void BatchSession::detect_engine()
{
    // While this is false, start() parks requests instead of planning with an outdated result.
    m_engineKnown = false;
    m_tools = locate_tools(m_tools);
    auto *detection = new EngineDetection(this);
    detection->set_time_limit(m_listingLimitMs);
    connect(detection, &EngineDetection::finished, this, &BatchSession::on_engine_known);
    connect(detection, &EngineDetection::finished, detection, &QObject::deleteLater);
    detection->start(m_tools.ffmpeg);
}

void BatchSession::on_engine_known(const EngineCapabilities &found)
{
    // An encoder once found is kept for the life of the session.
    if (found.encoder.found())
        m_engine = found;
    // Set even when no encoder was found: it only says that the listings have ended. Together with
    // a missing encoder it makes the next start() list again.
    m_engineKnown = true;
    if (!m_pendingStart)
        return;
    // Moved out and cleared before the signal, so that listeners asking start_pending() already
    // get false, while the local copy keeps the callbacks alive for begin_run().
    PendingStart pending = std::move(*m_pendingStart);
    m_pendingStart.reset();
    emit run_state_changed();
    // The list may have changed while the listings ran.
    if (ready_to_start())
        begin_run(pending);
}

bool BatchSession::ready_to_start()
{
    if (m_files.isEmpty()) {
        notify(Notice::Kind::Information, SessionText::Notice, SessionText::NoFiles);
        return false;
    }
    // Without the engine every row is unreadable: the cause comes before its symptoms.
    m_tools = locate_tools(m_tools);
    if (m_tools.ffmpeg.isEmpty()) {
        notify(Notice::Kind::Warning, SessionText::EngineMissingTitle,
               ENGINE_MISSING_MESSAGE + QStringLiteral("\n\n") + SessionText::EngineMissingHelp);
        return false;
    }
    // A row still being probed has no duration either, so this check must come before the count
    // below, which would call it unreadable.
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

void BatchSession::start(const RunRequest &request, PreviewConfirm confirm, SpaceConfirm confirmSpace)
{
    if (running() || start_pending() || !ready_to_start())
        return;
    // The preview names the encoder and the run needs it: wait for the listings, and go
    // on once they have ended. While no encoder has been found they run again, since the
    // tools may have been put in place meanwhile.
    const bool listAgain = m_engineKnown && !m_engine.encoder.found();
    if (!m_engineKnown || listAgain) {
        // Parked before detect_engine() is called, so that on_engine_known() finds it however soon
        // the listings end. If the first listings have not ended yet, no second detection is
        // started.
        m_pendingStart = PendingStart{request, std::move(confirm), std::move(confirmSpace)};
        emit run_state_changed();
        if (listAgain)
            detect_engine();
        return;
    }
    begin_run({request, std::move(confirm), std::move(confirmSpace)});
}

// Plans, asks, then launches. Each refusal returns before launch(), which alone resets the row
// statuses, so the results of the previous run stay visible.
void BatchSession::begin_run(const PendingStart &start)
{
    PlanInputs inputs{m_files.items(), {}, start.request, m_tools, m_engine, root_defaults()};
    // Filled in row order, so that ids and items match by index; the id later leads from a run
    // item back to its row.
    for (int row = 0; row < m_files.size(); ++row)
        inputs.ids << m_files.id_at(row);
    NativeFileSystem disk;
    QString error;
    std::optional<RunPlan> plan = make_run_plan(inputs, disk, native_path_flavor(), &error);
    if (!plan) {
        notify(Notice::Kind::Warning, SessionText::ErrorTitle, error);
        return;
    }
    if (!confirm_root(*plan, start.confirm))
        return;
    // A full disk found out before the run, not hours into it.
    if (start.confirmSpace) {
        const QList<SpaceShortfall> shortfalls = space_shortfalls(*plan, *m_space);
        if (!shortfalls.isEmpty() && !start.confirmSpace(shortfalls))
            return;
    }
    launch(std::move(*plan));
}

bool BatchSession::confirm_root(const RunPlan &plan, const PreviewConfirm &confirm)
{
    // A root confirmed once is not asked about again, whatever else changed.
    if (!m_confirmedRoot.isEmpty() && plan.root == m_confirmedRoot)
        return true;
    // Can be reached without an encoder, because on_engine_known() resumes a parked start whatever
    // the listings found.
    if (!plan.engine.encoder.found()) {
        notify(Notice::Kind::Warning, SessionText::EngineMissingTitle,
               ENGINE_MISSING_MESSAGE + QStringLiteral("\n\n") + SessionText::EngineMissingHelp);
        return false;
    }
    if (!confirm(plan))
        return false;
    // Only a confirmed root is stored, and only the latest: running into A, then B, then A again
    // asks three times.
    m_confirmedRoot = plan.root;
    return true;
}

void BatchSession::launch(RunPlan plan)
{
    m_files.reset_statuses();
    set_total_progress(0);
    set_status_base(SessionText::Preparing);

    m_paused = false;
    auto *run = new TranscodeRun(std::move(plan), this);
    // Set before the run starts, because the slots below reach the plan and its item ids through
    // m_run.
    m_run = run;
    connect(run, &TranscodeRun::item_started, this, &BatchSession::on_item_started);
    connect(run, &TranscodeRun::progress_changed, this, &BatchSession::on_progress);
    connect(run, &TranscodeRun::item_failed, this, &BatchSession::on_item_failed);
    connect(run, &TranscodeRun::item_finished, this, &BatchSession::on_item_finished);
    // Integer division rounds down: 2 of 3 gives 66, and 100 appears only when done equals total.
    // A total of 0 would otherwise divide by zero.
    connect(run, &TranscodeRun::total_changed, this,
            [this](int done, int total) { set_total_progress(total == 0 ? 0 : done * 100 / total); });
    connect(run, &TranscodeRun::time_left_changed, this, &BatchSession::time_left_changed);
    connect(run, &TranscodeRun::finished, this, &BatchSession::on_run_finished);
    // The machine stays awake from here until the run ends, paused or not.
    m_inhibitor->acquire();
    emit run_state_changed();
    run->start();
}

void BatchSession::toggle_pause()
{
    // Once a cancel has been asked for, pausing would only hold up the stop.
    if (!m_run || m_run->cancel_requested())
        return;
    if (m_paused)
        m_run->resume();
    else
        m_run->pause();
    m_paused = !m_paused;
    emit status_text_changed(status_text());
    emit run_state_changed();
}

void BatchSession::cancel()
{
    if (!m_run || m_run->cancel_requested())
        return;
    // Only a request: m_run stays set, and running() true, until the run reports its end to
    // on_run_finished().
    m_run->cancel();
    emit run_state_changed();
}

int BatchSession::row_of_run_item(int idx) const
{
    // The index counts the items of the run, not the rows of the list, which may differ. An index
    // out of range yields a default item instead of failing.
    return m_run ? m_files.row_of(m_run->plan().items.value(idx).id) : -1;
}

void BatchSession::on_item_started(int idx, const QString &name)
{
    set_status_base(SessionText::Processing.arg(name), name);
    if (const int row = row_of_run_item(idx); row >= 0)
        m_files.set_status(row, SessionText::Transcoding, FileListModel::Tone::Working);
}

void BatchSession::on_progress(int idx, double pct)
{
    if (const int row = row_of_run_item(idx); row >= 0)
        m_files.set_status(row, SessionText::TranscodingPercent.arg(qint64(round_half_even(pct))),
                           FileListModel::Tone::Working);
}

void BatchSession::on_item_failed(int idx, const FailureDetails &details)
{
    if (const int row = row_of_run_item(idx); row >= 0)
        m_files.set_failure(row, details);
}

void BatchSession::on_item_finished(int idx, bool ok, const QString &msg)
{
    if (const int row = row_of_run_item(idx); row >= 0)
        m_files.set_status(row, msg, ok ? FileListModel::Tone::Done : FileListModel::Tone::Failed);
}

void BatchSession::on_run_finished(bool cancelled, const QString &summary)
{
    // Copied now, because the outcome emitted last still needs it after m_run has been cleared.
    const QString root = m_run->plan().root;
    // This slot is called from the run's own signal, so deleting the run directly would destroy
    // the sender while it is still emitting.
    m_run->deleteLater();
    m_run = nullptr;
    m_paused = false;
    m_inhibitor->release();
    set_status_base(summary);
    emit time_left_changed(QString());
    emit run_state_changed();
    // Emitted last, when running() is false and the inhibitor released, so that a receiver sees
    // the session ready for another start.
    emit run_finished(RunOutcome{cancelled, summary, root});
}

void BatchSession::set_status_base(const QString &text, const QString &name)
{
    m_statusBase = text;
    // Callers that pass no name clear the old one, so status_name() does not keep a file the text
    // no longer mentions.
    m_statusName = name;
    emit status_text_changed(status_text());
}

void BatchSession::set_total_progress(int percent)
{
    if (m_totalProgress == percent)
        return;
    m_totalProgress = percent;
    emit total_progress_changed(percent);
}

void BatchSession::shutdown()
{
    m_probes.clear();
    // Without this, listings that end later would still begin the parked run.
    m_pendingStart.reset();
    if (!m_run)
        return;
    // Its child is killed and reaped once gone; the window hears nothing more of the
    // run, and waits a moment only to tidy away an output that holds no media yet.
    delete m_run;
    m_run = nullptr;
    m_paused = false;
    m_inhibitor->release();
}
