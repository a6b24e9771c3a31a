#include "run/start_gate.h"

#include "list/batch_session.h"
#include "batch_texts.h"
#include "engine_texts.h"
#include "run/run_control.h"

#include <QDir>
#include <QStandardPaths>

namespace {

RootDefaults root_defaults()
{
    return {QDir::toNativeSeparators(QDir::homePath()),
            QDir::toNativeSeparators(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation))};
}

} // namespace

StartGate::StartGate(BatchSession &session, RunControl &control, QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_control(control)
{
    EngineState &engine = m_session.engine();
    connect(&engine, &EngineState::capabilities_known, this, &StartGate::on_engine_known);
    // The listings may take seconds (a cold start of a large ffmpeg scanned by an
    // antivirus), so they run beside the event loop, from its first turn.
    QMetaObject::invokeMethod(&engine, &EngineState::detect, Qt::QueuedConnection);
}

void StartGate::notify(Notice::Kind kind, const QString &title, const QString &text)
{
    emit notice_raised(Notice{kind, title, text});
}

void StartGate::notify_engine_missing()
{
    notify(Notice::Kind::Warning, SessionText::EngineMissingTitle,
           EngineText::EngineMissing + QStringLiteral("\n\n") + SessionText::EngineMissingHelp);
}

void StartGate::on_engine_known()
{
    if (!m_pending || m_pending->step != Pending::Step::Engine)
        return;
    const RunRequest request = m_pending->request;
    drop_pending();
    // The list may have changed while the listings ran.
    if (ready_to_start())
        plan_run(request);
}

bool StartGate::ready_to_start()
{
    const FileListModel &files = m_session.files();
    if (files.isEmpty()) {
        notify(Notice::Kind::Information, SessionText::Notice, SessionText::NoFiles);
        return false;
    }
    // Without the engine every row is unreadable: the cause comes before its symptoms.
    if (m_session.engine().tools().ffmpeg.isEmpty()) {
        notify_engine_missing();
        return false;
    }
    if (m_session.pending_probes() > 0) {
        notify(Notice::Kind::Information, SessionText::Notice, SessionText::StillProbing);
        return false;
    }
    int unreadable = 0;
    for (int row = 0; row < files.size(); ++row)
        unreadable += files.item(row).readable() ? 0 : 1;
    if (unreadable > 0) {
        notify(Notice::Kind::Information, SessionText::Notice, SessionText::UnreadableFiles.arg(unreadable));
        return false;
    }
    return true;
}

void StartGate::start(const RunRequest &request)
{
    if (m_control.running() || start_pending() || !ready_to_start())
        return;
    // The preview names the encoder and the run needs it: wait for the listings, and go
    // on once they have ended. While no encoder has been found they run again, since the
    // tools may have been put in place meanwhile.
    EngineState &engine = m_session.engine();
    const bool listAgain = engine.known() && !engine.capabilities().encoder.found();
    if (!engine.known() || listAgain) {
        m_pending = Pending{Pending::Step::Engine, request, std::nullopt};
        emit pending_changed();
        if (listAgain)
            engine.detect();
        return;
    }
    plan_run(request);
}

void StartGate::plan_run(const RunRequest &request)
{
    EngineState &engine = m_session.engine();
    const PlanInputs inputs{m_session.files().items(), request, engine.tools(), engine.capabilities(),
                            root_defaults(), m_machine()};
    RunPlan plan = make_run_plan(inputs, NativeFileSystem(), native_path_flavor());
    // A root confirmed once is not asked about again, whatever else changed.
    if (!m_confirmedRoot.isEmpty() && plan.root == m_confirmedRoot) {
        check_space(std::move(plan));
        return;
    }
    if (!plan.engine.encoder.found()) {
        notify_engine_missing();
        return;
    }
    ask(Pending{Pending::Step::Preview, request, std::move(plan)},
        [this] { emit preview_requested(*m_pending->plan); });
}

void StartGate::ask(Pending pending, std::function<void()> question)
{
    const Pending::Step step = pending.step;
    m_pending = std::move(pending);
    emit pending_changed();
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

void StartGate::answer_preview(bool confirmed)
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

void StartGate::check_space(RunPlan plan)
{
    // A full disk found out before the run, not hours into it.
    const QList<SpaceShortfall> shortfalls = space_shortfalls(plan, *m_space);
    if (shortfalls.isEmpty()) {
        run(std::move(plan));
        return;
    }
    ask(Pending{Pending::Step::Space, {}, std::move(plan)},
        [this, shortfalls] { emit space_warning_requested(shortfalls); });
}

void StartGate::answer_space_warning(bool startAnyway)
{
    if (!m_pending || m_pending->step != Pending::Step::Space)
        return;
    RunPlan plan = std::move(*m_pending->plan);
    drop_pending();
    if (startAnyway)
        run(std::move(plan));
}

void StartGate::run(RunPlan plan)
{
    // Made only now that the user has agreed; the run makes each item's own folder
    // below it as the item starts.
    NativeFileSystem disk;
    if (const Result<void> made = make_output_folder(disk, plan.root); !made) {
        notify(Notice::Kind::Warning, SessionText::ErrorTitle, made.error());
        return;
    }
    m_control.run(std::move(plan));
}

void StartGate::drop_pending()
{
    m_pending.reset();
    emit pending_changed();
}
