/*
 * Works through queued files with a limited number of probes and reports each answer by key. A key
 * sits in m_queue and m_queued while it waits, then in m_running until answered. Every way a file
 * can leave ends in start_next, which fills the free places and announces when nothing is pending.
 */
#include "list/probe_queue.h"

#include "media/media_probe.h"
#include "process/tool_runner.h"

#include <QFileInfo>
#include <QThread>

#include <algorithm>

ProbeQueue::ProbeQueue(QObject *parent)
    : QObject(parent)
    , m_limitMs(ToolRunner::ReadingTimeLimitMs)
{
}

ProbeQueue::~ProbeQueue()
{
    qDeleteAll(m_running);
}

int ProbeQueue::parallelism()
{
    // One core still gives 2 probes at once, and sixteen give 8.
    static const int parallel = std::clamp(QThread::idealThreadCount(), 2, 8);
    return parallel;
}

bool ProbeQueue::contains(ItemId key) const
{
    return m_running.contains(key) || m_queued.contains(key);
}

void ProbeQueue::enqueue(ItemId key, const QString &path)
{
    if (contains(key))
        return;
    m_queue << Queued{key, path};
    m_queued.insert(key);
    m_busy = true;
    start_next();
}

// With A, B, C, D queued, the keys C, A give C, A, B, D. Keys already being probed or not known
// are passed over.
void ProbeQueue::put_first(const QList<ItemId> &keys)
{
    QList<Queued> first;
    for (const ItemId key : keys) {
        if (!m_queued.contains(key))
            continue;
        const auto it = std::find_if(m_queue.begin(), m_queue.end(),
                                     [key](const Queued &queued) { return queued.key == key; });
        // A key repeated in `keys` ends here: its entry has already moved to `first`, though
        // m_queued still holds it.
        if (it == m_queue.end())
            continue;
        first << *it;
        m_queue.erase(it);
    }
    m_queue = first + m_queue;
}

void ProbeQueue::drop(ItemId key)
{
    if (m_queued.remove(key))
        m_queue.removeIf([key](const Queued &queued) { return queued.key == key; });
    // Deleting a probe ends its child; what it would have answered never arrives.
    delete m_running.take(key);
    start_next();
}

void ProbeQueue::clear()
{
    m_queue.clear();
    m_queued.clear();
    qDeleteAll(m_running);
    m_running.clear();
    // Nothing is left to start; the call is there for drained, which is emitted if files had been
    // pending.
    start_next();
}

void ProbeQueue::start_next()
{
    // An answer can come while probes are being started (an empty file); the loop then
    // simply goes on, rather than starting the next one from inside the last.
    if (m_starting)
        return;
    m_starting = true;
    while (m_running.size() < parallelism() && !m_queue.isEmpty()) {
        const Queued next = m_queue.takeFirst();
        m_queued.remove(next.key);
        const QFileInfo file(next.path);
        if (file.isFile() && file.size() == 0) {
            // Nothing in it to read: both tools would only say so, slowly.
            emit probed(next.key, ProbeResult{});
            continue;
        }
        auto *probe = new MediaProbe(next.path, m_tools, this);
        probe->set_time_limit(m_limitMs);
        // Entered before the probe starts, so an answer given during start() finds it.
        m_running.insert(next.key, probe);
        connect(probe, &MediaProbe::finished, this,
                [this, key = next.key](const std::optional<ProbeResult> &result) { on_finished(key, result); });
        probe->start();
    }
    m_starting = false;
    if (m_busy && pending() == 0) {
        // Reset before the signal, so a slot that queues more files sets it again and gets its own
        // drained later.
        m_busy = false;
        emit drained();
    }
}

void ProbeQueue::on_finished(ItemId key, const std::optional<ProbeResult> &result)
{
    if (MediaProbe *probe = m_running.take(key))
        probe->deleteLater();
    // Sent before start_next, so the last answer comes ahead of drained.
    emit probed(key, result);
    start_next();
}
