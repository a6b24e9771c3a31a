/*
 * Runs one child process without blocking and gathers its output and end into one outcome. Normal
 * ends, failed starts and an empty program all lead to finish(), which lets only the first of them
 * emit. Reaching the time limit marks the outcome and kills the child, whose finished signal then
 * completes the run. The child's control is created once it has started and released in finish().
 */
#include "tool_runner.h"

#include "child_process.h"
#include "platform_log.h"
#include "presets.h"

#include <QPointer>

ToolRunner::ToolRunner(QObject *parent)
    : QObject(parent)
{
    m_limit.setSingleShot(true);
    connect(&m_limit, &QTimer::timeout, this, [this] {
        qCWarning(lcTools) << "time limit of" << m_limitMs << "ms reached, killing" << m_program;
        // Marked before the kill, because the outcome is sent from on_finished() once the child
        // has gone.
        m_outcome.timedOut = true;
        kill();
    });
}

ToolRunner::~ToolRunner()
{
    if (!m_proc || m_proc->state() == QProcess::NotRunning)
        return;
    // A child stuck in a stalled read may take its time to go: it is reaped when it has.
    m_proc->disconnect(this);
    // Without this the process object would be destroyed along with the runner, and QProcess's
    // destructor blocks until the program has ended.
    m_proc->setParent(nullptr);
    // With the process as its own context, the connection still works after the runner is gone.
    connect(m_proc, &QProcess::finished, m_proc, &QObject::deleteLater);
    m_proc->kill();
}

qint64 ToolRunner::process_id() const
{
    return m_proc ? m_proc->processId() : 0;
}

// Meant for one run per object, since m_done and the outcome are never reset.
void ToolRunner::start(const QString &program, const QStringList &arguments)
{
    m_program = program;
    if (program.isEmpty()) {
        m_outcome.errorString = ENGINE_MISSING_MESSAGE;
        // Queued, so that the caller gets finished() from the event loop and not from inside this
        // call.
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
    start_hidden_async(*m_proc, program, arguments, [this, alive = QPointer<ToolRunner>(this)] {
        // The process outlives a runner deleted before it had started.
        if (!alive)
            return;
        m_outcome.started = true;
        // The control needs the process id, which exists only once the child has started.
        m_control = std::make_unique<ChildControl>(m_proc->processId());
        emit started();
    });
}

// Does not wait or report: the outcome follows through on_finished(). Before a start or after the
// end it does nothing.
void ToolRunner::kill()
{
    if (m_proc && m_proc->state() != QProcess::NotRunning)
        m_proc->kill();
}

// The signals stay connected, so on_finished() may run and finished() be emitted during the wait,
// before this returns.
bool ToolRunner::kill_and_wait(int ms)
{
    if (!m_proc || m_proc->state() == QProcess::NotRunning)
        return true;
    m_proc->kill();
    if (m_proc->waitForFinished(ms))
        return true;
    qCWarning(lcTools) << m_program << "was still running" << ms << "ms after it was killed";
    return false;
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
    // Drops the oldest bytes, as the end of the text is what is kept.
    if (kept.size() > StandardErrorKept)
        kept.remove(0, kept.size() - StandardErrorKept);
}

void ToolRunner::on_error(QProcess::ProcessError error)
{
    // Only a failed start has no finished signal to follow; a crash is handled in on_finished().
    if (error != QProcess::FailedToStart)
        return;
    m_outcome.errorString = m_proc->errorString();
    qCWarning(lcTools) << "could not start" << m_program << ":" << m_outcome.errorString;
    finish();
}

void ToolRunner::on_finished()
{
    // What is still in the pipes belongs to the outcome, the partial last line too.
    on_ready_stdout();
    if (m_stderrMode == Output::Collect)
        on_ready_stderr();
    if (m_stdoutMode == Output::Lines) {
        // The splitter holds back a last line without a line break until it is told that no more
        // bytes come.
        if (const QStringList lines = m_lines.finish(); !lines.isEmpty())
            emit output_lines(lines);
    }
    m_outcome.crashed = m_proc->exitStatus() != QProcess::NormalExit;
    m_outcome.exitCode = m_outcome.crashed ? -1 : m_proc->exitCode();
    finish();
}

void ToolRunner::finish()
{
    if (m_done)
        return;
    m_done = true;
    // Stopped here so that the limit cannot fire on a run that is already reported.
    m_limit.stop();
    m_control.reset();
    emit finished(m_outcome);
}
