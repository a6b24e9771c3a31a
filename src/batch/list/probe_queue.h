#pragma once

#include "item_id.h"

#include "media/probe.h"
#include "tools/tools.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>

#include <optional>

class MediaProbe;

// Probes queued files several at a time, without blocking the thread it lives on. An
// empty file is answered at once as unreadable, without running a tool.
class ProbeQueue : public QObject
{
    Q_OBJECT

public:

    explicit ProbeQueue(QObject *parent = nullptr);
    ~ProbeQueue() override;

    // The tools the next probes run.
    void set_tools(const ToolPaths &tools) { m_tools = tools; }
    void set_time_limit(int ms) { m_limitMs = ms; }
    // How many files are probed at once on this machine.
    static int parallelism();

    // Queues a file; one already queued or being probed is not queued twice.
    void enqueue(ItemId key, const QString &path);
    // The queued files among `keys` go first, in that order; the others keep theirs.
    void put_first(const QList<ItemId> &keys);
    // Forgets a file: its probe's child is ended, and its answer never arrives.
    void drop(ItemId key);
    void clear();
    // Files queued or being probed.
    int pending() const { return int(m_queue.size() + m_running.size()); }

signals:
    void probed(ItemId key, const std::optional<ProbeResult> &result);
    // The last pending file has been answered or dropped.
    void drained();

private:
    struct Queued
    {
        ItemId key;
        QString path;
    };

    bool contains(ItemId key) const;
    void start_next();
    void on_finished(ItemId key, const std::optional<ProbeResult> &result);

    ToolPaths m_tools;
    int m_limitMs;
    QList<Queued> m_queue;
    QSet<ItemId> m_queued; // the keys of m_queue
    QHash<ItemId, MediaProbe *> m_running;
    bool m_starting = false;
    bool m_busy = false; // something was queued since the queue last drained
};
