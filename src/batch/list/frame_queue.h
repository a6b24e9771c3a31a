#pragma once

#include "item_id.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>

class ToolRunner;
struct ToolOutcome;

// Makes the list's frames, two ffmpeg children at most, each time-limited like a probe.
// A frame that shows little is looked for again further on, in the same place in line;
// the first stands when nothing better is found.
// What waits is only what was asked for last: a new request replaces it, so rows
// scrolled past are never started. Held (while a run converts), it ends its children
// and starts nothing; what they were making waits for the hold to end. Deleting it ends
// its children.
class FrameQueue : public QObject
{
    Q_OBJECT

public:
    struct Job
    {
        ItemId key;
        QStringList args;
        QStringList later; // where the first frame shows little; empty: the first stands
    };
    static constexpr int MostAtOnce = 2;

    explicit FrameQueue(QObject *parent = nullptr);
    ~FrameQueue() override;

    void set_program(const QString &ffmpeg) { m_program = ffmpeg; }
    void set_time_limit(int ms) { m_limitMs = ms; }
    // What should be made next, in order; a job already running is not started twice.
    void request(const QList<Job> &jobs);
    // Forgets a key: its child is ended, and its frame never arrives.
    void drop(ItemId key);
    void clear();
    void set_held(bool held);
    // Frames waiting or under way.
    int pending() const { return int(m_waiting.size() + m_running.size()); }

signals:
    // `png` empty when no frame could be made.
    void made(ItemId key, const QByteArray &png);

private:
    void start_next();
    // `first`: the first frame, when this child looks for a later one.
    void start(const Job &job, const QStringList &args, const QByteArray &first = {});
    void on_finished(ItemId key, const ToolOutcome &outcome);

    QString m_program;
    int m_limitMs;
    bool m_held = false;
    struct Running
    {
        ToolRunner *runner;
        Job job;
        QByteArray first;
    };

    QList<Job> m_waiting;
    QHash<ItemId, Running> m_running;
};
