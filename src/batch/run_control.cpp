#include "run_control.h"

#include "batch_session.h"
#include "batch_texts.h"
#include "engine_detection.h"
#include "engine_texts.h"
#include "format.h"

#include <QDir>
#include <QStandardPaths>

namespace {

RootDefaults root_defaults()
{
    return {QDir::toNativeSeparators(QDir::homePath()),
            QDir::toNativeSeparators(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation))};
}

} // namespace

RunControl::RunControl(BatchSession &session, QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_listingLimitMs(EngineDetection::DefaultTimeLimitMs)
    , m_statusBase(SessionText::Idle)
{
    connect(&m_session, &BatchSession::cleared, this, [this] {
        set_total_progress(0);
        set_status_base(SessionText::Idle);
    });
    // The listings may take seconds (a cold start of a large ffmpeg scanned by an
    // antivirus), so they run beside the event loop, from its first turn.
    QMetaObject::invokeMethod(this, &RunControl::detect_engine, Qt::QueuedConnection);
}

RunControl::~RunControl()
{
    shutdown();
}

QString RunControl::status_text() const
{
    return paused() ? m_statusBase + SessionText::PausedSuffix : m_statusBase;
}

QString RunControl::time_left() const
{
    return m_run ? m_run->time_left() : QString();
}

QList<qint64> RunControl::child_process_ids() const
{
    return m_run ? m_run->child_process_ids() : QList<qint64>();
}

bool RunControl::cancel_requested() const
{
    return m_run && m_run->cancel_requested();
}

void RunControl::notify(Notice::Kind kind, const QString &title, const QString &text)
{
    emit notice_raised(Notice{kind, title, text});
}

void RunControl::detect_engine()
{
    m_engineKnown = false;
    m_tools = locate_tools(m_tools);
    auto *detection = new EngineDetection(this);
    detection->set_time_limit(m_listingLimitMs);
    connect(detection, &EngineDetection::finished, this, &RunControl::on_engine_known);
    connect(detection, &EngineDetection::finished, detection, &QObject::deleteLater);
    detection->start(m_tools.ffmpeg);
}

void RunControl::on_engine_known(const EngineCapabilities &found)
{
    // An encoder once found is kept for the life of the program.
    if (found.encoder.found())
        m_engine = found;
    m_engineKnown = true;
    if (!m_pending || m_pending->step != Pending::Step::Engine)
        return;
    const RunRequest request = m_pending->request;
    drop_pending();
    // The list may have changed while the listings ran.
    if (ready_to_start())
        plan_run(request);
}

bool RunControl::ready_to_start()
{
    const FileListModel &files = m_session.files();
    if (files.isEmpty()) {
        notify(Notice::Kind::Information, SessionText::Notice, SessionText::NoFiles);
        return false;
    }
    // Without the engine every row is unreadable: the cause comes before its symptoms.
    m_tools = locate_tools(m_tools);
    if (m_tools.ffmpeg.isEmpty()) {
        notify(Notice::Kind::Warning, SessionText::EngineMissingTitle,
               EngineText::EngineMissing + QStringLiteral("\n\n") + SessionText::EngineMissingHelp);
        return false;
    }
    if (m_session.pending_probes() > 0) {
        notify(Notice::Kind::Information, SessionText::Notice, SessionText::StillProbing);
        return false;
    }
    int unreadable = 0;
    for (int row = 0; row < files.size(); ++row)
        unreadable += files.item(row).duration() ? 0 : 1;
    if (unreadable > 0) {
        notify(Notice::Kind::Information, SessionText::Notice, SessionText::UnreadableFiles.arg(unreadable));
        return false;
    }
    return true;
}

void RunControl::start(const RunRequest &request)
{
    if (running() || start_pending() || !ready_to_start())
        return;
    // The preview names the encoder and the run needs it: wait for the listings, and go
    // on once they have ended. While no encoder has been found they run again, since the
    // tools may have been put in place meanwhile.
    const bool listAgain = m_engineKnown && !m_engine.encoder.found();
    if (!m_engineKnown || listAgain) {
        m_pending = Pending{Pending::Step::Engine, request, std::nullopt};
        emit run_state_changed();
        if (listAgain)
            detect_engine();
        return;
    }
    plan_run(request);
}

void RunControl::plan_run(const RunRequest &request)
{
    const FileListModel &files = m_session.files();
    PlanInputs inputs{files.items(), request, m_tools, m_engine, root_defaults(), m_machine()};
    NativeFileSystem disk;
    Result<RunPlan> plan = make_run_plan(inputs, disk, native_path_flavor());
    if (!plan) {
        notify(Notice::Kind::Warning, SessionText::ErrorTitle, plan.error());
        return;
    }
    // A root confirmed once is not asked about again, whatever else changed.
    if (!m_confirmedRoot.isEmpty() && plan->root == m_confirmedRoot) {
        check_space(std::move(*plan));
        return;
    }
    if (!plan->engine.encoder.found()) {
        notify(Notice::Kind::Warning, SessionText::EngineMissingTitle,
               EngineText::EngineMissing + QStringLiteral("\n\n") + SessionText::EngineMissingHelp);
        return;
    }
    ask(Pending{Pending::Step::Preview, request, std::move(*plan)},
        [this] { emit preview_requested(*m_pending->plan); });
}

void RunControl::ask(Pending pending, std::function<void()> question)
{
    const Pending::Step step = pending.step;
    m_pending = std::move(pending);
    emit run_state_changed();
    // Asked from the event loop, so that a window answering at once with a dialog of its
    // own runs no nested loop inside whatever led here.
    QMetaObject::invokeMethod(
        this,
        [this, step, question = std::move(question)] {
            if (m_pending && m_pending->step == step)
                question();
        },
        Qt::QueuedConnection);
}

void RunControl::answer_preview(bool confirmed)
{
    if (!m_pending || m_pending->step != Pending::Step::Preview)
        return;
    RunPlan plan = std::move(*m_pending->plan);
    drop_pending();
    if (!confirmed)
        return;
    m_confirmedRoot = plan.root;
    check_space(std::move(plan));
}

void RunControl::check_space(RunPlan plan)
{
    // A full disk found out before the run, not hours into it.
    const QList<SpaceShortfall> shortfalls = space_shortfalls(plan, *m_space);
    if (shortfalls.isEmpty()) {
        launch(std::move(plan));
        return;
    }
    ask(Pending{Pending::Step::Space, {}, std::move(plan)},
        [this, shortfalls] { emit space_warning_requested(shortfalls); });
}

void RunControl::answer_space_warning(bool startAnyway)
{
    if (!m_pending || m_pending->step != Pending::Step::Space)
        return;
    RunPlan plan = std::move(*m_pending->plan);
    drop_pending();
    if (startAnyway)
        launch(std::move(plan));
}

void RunControl::drop_pending()
{
    m_pending.reset();
    emit run_state_changed();
}

void RunControl::launch(RunPlan plan)
{
    FileListModel &files = *m_session.model();
    files.reset_statuses();
    set_total_progress(0);
    set_status_base(SessionText::Preparing);
    m_session.set_locked(true);

    m_paused = false;
    m_runningIds.clear();
    auto *run = new TranscodeRun(std::move(plan), this);
    m_run = run;
    connect(run, &TranscodeRun::item_started, this, &RunControl::on_item_started);
    connect(run, &TranscodeRun::progress_changed, this, &RunControl::on_progress);
    connect(run, &TranscodeRun::item_finished, this, &RunControl::on_item_finished);
    connect(run, &TranscodeRun::overall_progress_changed, this, &RunControl::set_total_progress);
    connect(run, &TranscodeRun::time_left_changed, this, &RunControl::time_left_changed);
    connect(run, &TranscodeRun::finished, this, &RunControl::on_run_finished);
    // The machine stays awake from here until the run ends, paused or not.
    m_inhibitor->acquire();
    emit run_state_changed();
    run->start();
}

void RunControl::toggle_pause()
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

void RunControl::cancel()
{
    if (!m_run || m_run->cancel_requested())
        return;
    m_run->cancel();
    emit run_state_changed();
}

void RunControl::on_item_started(quint64 id, const QString &)
{
    m_runningIds << id;
    show_running_names();
    if (const int row = m_session.files().row_of(id); row >= 0)
        m_session.model()->set_status(row, SessionText::Transcoding, FileListModel::Tone::Working);
}

void RunControl::on_progress(quint64 id, double pct)
{
    if (const int row = m_session.files().row_of(id); row >= 0)
        m_session.model()->set_status(row, SessionText::TranscodingPercent.arg(qint64(round_half_even(pct))),
                                      FileListModel::Tone::Working);
}

void RunControl::on_item_finished(const ItemEnd &end)
{
    m_runningIds.removeOne(end.id);
    // The last name stays up until the summary replaces it.
    if (!m_runningIds.isEmpty())
        show_running_names();
    const int row = m_session.files().row_of(end.id);
    if (row < 0)
        return;
    if (!end.ok)
        m_session.model()->set_failure(row, end.details);
    m_session.model()->set_status(row, end.message, end.ok ? FileListModel::Tone::Done : FileListModel::Tone::Failed);
}

void RunControl::show_running_names()
{
    QStringList names;
    for (const RunItem &item : m_run->plan().items) {
        if (m_runningIds.contains(item.file.id))
            names << item.file.name;
    }
    const QString name = names.join(SessionText::NameSeparator);
    set_status_base(SessionText::Processing.arg(name), name);
}

void RunControl::on_run_finished(bool cancelled, const QString &summary)
{
    const QString root = m_run->plan().root;
    m_run->deleteLater();
    m_run = nullptr;
    m_runningIds.clear();
    m_paused = false;
    m_inhibitor->release();
    m_session.set_locked(false);
    set_status_base(summary);
    emit time_left_changed(QString());
    emit run_state_changed();
    emit run_finished(RunOutcome{cancelled, summary, root});
}

void RunControl::set_status_base(const QString &text, const QString &name)
{
    m_statusBase = text;
    m_statusName = name;
    emit status_text_changed(status_text());
}

void RunControl::set_total_progress(int percent)
{
    if (m_totalProgress == percent)
        return;
    m_totalProgress = percent;
    emit total_progress_changed(percent);
}

void RunControl::shutdown()
{
    m_pending.reset();
    if (!m_run)
        return;
    // Its children are killed and reaped once gone; the window hears nothing more of the
    // run, and waits a moment only to tidy away outputs that hold no media yet.
    delete m_run;
    m_run = nullptr;
    m_runningIds.clear();
    m_paused = false;
    m_inhibitor->release();
    m_session.set_locked(false);
}
