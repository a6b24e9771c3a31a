/*
 * Runs one child process asynchronously and turns its events into a single outcome. A timeout or a
 * stop records its reason in a flag before the child is killed or asked to end; the process's
 * finished signal then leads through on_finished() to finish(), which picks the kind of end from
 * those flags. Three single-shot timers bound the time limit, the grace period and the wait after
 * a kill. Suspend and stop requests made before the child has started are kept as flags and
 * applied in on_started().
 */
#include "process/tool_runner.h"

#include "platform/child_process.h"
#include "platform_log.h"
#include "engine_texts.h"

#include <QPointer>

ToolRunner::ToolRunner(QObject *parent)
    : QObject(parent)
{
    for (QTimer *timer : {&m_limit, &m_grace, &m_abandon})
        timer->setSingleShot(true);
    connect(&m_limit, &QTimer::timeout, this, [this] {
        m_timedOut = true;
        kill("its time limit was reached");
    });
    connect(&m_grace, &QTimer::timeout, this, [this] { kill("it had not ended when asked to"); });
    connect(&m_abandon, &QTimer::timeout, this, &ToolRunner::abandon);
}

ToolRunner::~ToolRunner()
{
    let_go();
}

qint64 ToolRunner::process_id() const
{
    return m_proc ? m_proc->processId() : 0;
}

bool ToolRunner::running() const
{
    return m_proc && m_proc->state() != QProcess::NotRunning;
}

// Serves one run per object: m_done, the request flags and the outcome are never reset.
void ToolRunner::start(const QString &program, const QStringList &arguments)
{
    m_program = program;
    if (program.isEmpty()) {
        m_outcome.errorString = EngineText::EngineMissing;
        // Queued, so that finished() is not emitted from inside this call; Qt drops the call if
        // the runner is deleted first.
        QMetaObject::invokeMethod(this, &ToolRunner::finish, Qt::QueuedConnection);
        return;
    }
    m_proc = new QProcess(this);
    if (m_stdoutMode == Output::Discard)
        m_proc->setStandardOutputFile(QProcess::nullDevice());
    if (m_stderrMode == Output::Discard)
        m_proc->setStandardErrorFile(QProcess::nullDevice());
    connect(m_proc, &QProcess::readyReadStandardOutput, this, &ToolRunner::on_ready_stdout);
    connect(m_proc, &QProcess::readyReadStandardError, this, &ToolRunner::on_ready_stderr);
    connect(m_proc, &QProcess::finished, this, &ToolRunner::on_finished);
    connect(m_proc, &QProcess::errorOccurred, this, &ToolRunner::on_error);
    if (m_limitMs > 0)
        m_limit.start(m_limitMs);
    // Only once the platform layer has adopted the child may it be suspended.
    const ChildInput input = m_endRequest.isEmpty() ? ChildInput::None : ChildInput::Pipe;
    start_hidden_async(
        *m_proc, program, arguments,
        [this, alive = QPointer<ToolRunner>(this)] {
            // The process outlives a runner deleted before it had started.
            if (alive)
                on_started();
        },
        input);
}

void ToolRunner::on_started()
{
    m_started = true;
    m_control = std::make_unique<ChildControl>(m_proc->processId());
    emit started();
    // A stop asked for before the start kills without a grace period and wins over a suspension.
    if (m_stopWanted)
        kill("it was stopped before it had started");
    else if (m_suspendWanted)
        m_control->suspend();
}

void ToolRunner::suspend()
{
    if (m_done || m_stopWanted || m_suspendWanted)
        return;
    // Remembered even without a control, for on_started() to apply; it also turns repeated calls
    // into one suspension.
    m_suspendWanted = true;
    if (m_control)
        m_control->suspend();
}

void ToolRunner::resume()
{
    if (m_done || !m_suspendWanted)
        return;
    m_suspendWanted = false;
    if (m_control)
        m_control->resume();
}

// The flags are set first, so that later suspend() and resume() calls do nothing and finish() can
// tell a stop from an ordinary end. With graceMs 5000 the child is asked to end and m_grace kills
// it 5 seconds later; if it goes sooner, finish() stops that timer.
void ToolRunner::stop(int graceMs)
{
    if (m_done || m_stopWanted)
        return;
    m_stopWanted = true;
    m_suspendWanted = false;
    if (!m_control)
        return; // not started yet: killed as it starts
    if (graceMs <= 0) {
        kill("it was stopped");
        return;
    }
    if (m_endRequest.isEmpty()) {
        // Ending a suspended child resumes it, so that it can end.
        m_control->terminate();
    } else {
        // A suspended child reads nothing: it is resumed to read the request.
        m_control->resume();
        // A failed write is only logged: the grace timer started below still ends the child.
        if (m_proc->write(m_endRequest) != m_endRequest.size())
            qCWarning(lcTools) << "could not ask" << m_program << "to end:" << m_proc->errorString();
    }
    m_grace.start(graceMs);
}

// Reports nothing itself: the outcome follows from the process's finished signal, or from
// abandon() if that does not come in time.
void ToolRunner::kill(const char *why)
{
    if (!running())
        return;
    m_grace.stop();
    qCInfo(lcTools) << "killing" << m_program << "because" << why;
    m_proc->kill();
    // A further kill must not push the deadline back, so a running timer is left alone.
    if (!m_abandon.isActive())
        m_abandon.start(AbandonAfterMs);
}

void ToolRunner::abandon()
{
    qCWarning(lcTools) << m_program << "was still running" << AbandonAfterMs << "ms after it was killed; giving up on it";
    m_abandoned = true;
    // Detaching comes before finish(), so that a late end of the process can no longer reach this
    // runner.
    let_go();
    finish();
}

bool ToolRunner::kill_and_forget(int ms)
{
    // Makes finish() return at once, including a call still queued from a failed start.
    m_done = true;
    for (QTimer *timer : {&m_limit, &m_grace, &m_abandon})
        timer->stop();
    if (!running())
        return true;
    // waitForFinished() emits the process's signals while it blocks; without this they would run
    // the output and end slots of an owner that is going away.
    m_proc->disconnect(this);
    m_proc->kill();
    if (m_proc->waitForFinished(ms))
        return true;
    qCWarning(lcTools) << m_program << "was still running" << ms << "ms after it was killed";
    return false;
}

void ToolRunner::let_go()
{
    m_control.reset();
    if (!running())
        return;
    // A child stuck in a stalled read may take its time to go: it is reaped when it has.
    QProcess *proc = m_proc;
    // From here running() is false and process_id() is 0, although the child may still exist.
    m_proc = nullptr;
    proc->disconnect(this);
    // As a child object the process would be destroyed with the runner, and QProcess's destructor
    // blocks until the program has ended.
    proc->setParent(nullptr);
    // The process is its own context object, so this connection outlives the runner.
    connect(proc, &QProcess::finished, proc, &QObject::deleteLater);
    proc->kill();
}

void ToolRunner::on_ready_stdout()
{
    const QByteArray bytes = m_proc->readAllStandardOutput();
    if (m_stdoutMode == Output::Collect)
        m_outcome.standardOutput += bytes;
    else if (const QStringList lines = m_lines.push(bytes); !lines.isEmpty())
        emit output_lines(lines);
}

void ToolRunner::on_ready_stderr()
{
    QByteArray &kept = m_outcome.standardError;
    kept += m_proc->readAllStandardError();
    // Keeps the tail: at 300 bytes over the limit, the oldest 300 are dropped.
    if (kept.size() > StandardErrorKept)
        kept.remove(0, kept.size() - StandardErrorKept);
}

void ToolRunner::on_error(QProcess::ProcessError error)
{
    // Other errors do not end the run here; a crash is also announced by the finished signal.
    if (error != QProcess::FailedToStart)
        return;
    m_outcome.errorString = m_proc->errorString();
    qCWarning(lcTools) << "could not start" << m_program << ":" << m_outcome.errorString;
    // On Windows the failure comes from inside start(), before the caller has heard of
    // this runner: it learns of it from the event loop.
    QMetaObject::invokeMethod(this, &ToolRunner::finish, Qt::QueuedConnection);
}

void ToolRunner::on_finished()
{
    // What is still in the pipes belongs to the outcome, the partial last line too.
    on_ready_stdout();
    if (m_stderrMode == Output::Collect)
        on_ready_stderr();
    if (m_stdoutMode == Output::Lines) {
        if (const QStringList lines = m_lines.finish(); !lines.isEmpty())
            emit output_lines(lines);
    }
    m_outcome.crashed = m_proc->exitStatus() != QProcess::NormalExit;
    m_outcome.exitCode = m_outcome.crashed ? -1 : m_proc->exitCode();
    finish();
}

// The order of the tests sets which reason wins: a child killed at its time limit that never went
// is Abandoned, and one that reached the limit during the grace period of a stop is TimedOut.
void ToolRunner::finish()
{
    if (m_done)
        return;
    m_done = true;
    for (QTimer *timer : {&m_limit, &m_grace, &m_abandon})
        timer->stop();
    m_control.reset();
    using End = ToolOutcome::End;
    if (!m_started)
        m_outcome.end = End::FailedToStart;
    else if (m_abandoned)
        m_outcome.end = End::Abandoned;
    else if (m_timedOut)
        m_outcome.end = End::TimedOut;
    else if (m_stopWanted)
        m_outcome.end = End::Stopped;
    else
        m_outcome.end = End::Finished;
    emit finished(m_outcome);
}
