/*
 * Runs child processes that each write one picture to standard output, and hands the bytes on by
 * key. Jobs move from m_waiting to m_running as places come free, and each finished child either
 * starts a second look or reports its frame. A missing program or a hold leaves jobs waiting.
 */
#include "list/frame_queue.h"

#include "command/frame_command.h"
#include "process/tool_runner.h"

FrameQueue::FrameQueue(QObject *parent)
    : QObject(parent)
    , m_limitMs(ToolRunner::ReadingTimeLimitMs)
{
}

FrameQueue::~FrameQueue()
{
    clear();
}

void FrameQueue::request(const QList<Job> &jobs)
{
    m_waiting.clear();
    for (const Job &job : jobs) {
        if (!m_running.contains(job.key))
            m_waiting << job;
    }
    start_next();
}

void FrameQueue::drop(ItemId key)
{
    m_waiting.removeIf([key](const Job &job) { return job.key == key; });
    // Deleting a runner ends its child; what it would have made never arrives.
    delete m_running.take(key).runner;
    start_next();
}

void FrameQueue::clear()
{
    m_waiting.clear();
    for (const Running &running : std::as_const(m_running))
        delete running.runner;
    m_running.clear();
}

void FrameQueue::set_held(bool held)
{
    m_held = held;
    if (held) {
        // Not a core is taken from the encodes: the frames under way are made later.
        for (const Running &running : std::as_const(m_running)) {
            // Any first frame already found is thrown away with the runner, so the job starts over
            // from its first arguments. A request made during the hold replaces these jobs too.
            delete running.runner;
            m_waiting.prepend(running.job);
        }
        m_running.clear();
    }
    start_next();
}

void FrameQueue::start_next()
{
    while (!m_held && !m_program.isEmpty() && !m_waiting.isEmpty() && m_running.size() < MostAtOnce) {
        const Job job = m_waiting.takeFirst();
        start(job, job.args);
    }
}

void FrameQueue::start(const Job &job, const QStringList &args, const QByteArray &first)
{
    auto *runner = new ToolRunner(this);
    runner->set_time_limit(m_limitMs);
    runner->set_standard_output(ToolRunner::Output::Collect);
    // The first frame's figures come on standard error.
    runner->set_standard_error(first.isEmpty() ? ToolRunner::Output::Collect : ToolRunner::Output::Discard);
    // Entered before the child starts, so that on_finished finds the job however soon the outcome
    // comes.
    m_running.insert(job.key, Running{runner, job, first});
    connect(runner, &ToolRunner::finished, this, [this, key = job.key, runner](const ToolOutcome &outcome) {
        // The runner is still emitting its signal here, so it cannot be deleted on the spot.
        runner->deleteLater();
        on_finished(key, outcome);
    });
    runner->start(m_program, args);
}

void FrameQueue::on_finished(ItemId key, const ToolOutcome &outcome)
{
    const Running running = m_running.take(key);
    const QByteArray png = outcome.succeeded() ? outcome.standardOutput : QByteArray();
    // An empty `first` means this was the first look, so a job gets at most one more.
    if (running.first.isEmpty() && !png.isEmpty() && !running.job.later.isEmpty()
        && frame_shows_little(outcome.standardError)) {
        // Started directly, not queued, so the job keeps the place it held and nothing waiting
        // slips in between.
        start(running.job, running.job.later, png);
        return;
    }
    // A failed second look falls back on the first frame; a failed first look has none, and the
    // empty array says so.
    emit made(key, png.isEmpty() ? running.first : png);
    start_next();
}
