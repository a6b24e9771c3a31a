#pragma once

#include <QList>

#include <optional>

// What the time-left estimate of a run is made from: each item's media duration (when
// known) and how far it has come, and how long the run has been encoding, paused time
// not counted.
struct RunProgress
{
    struct Item
    {
        std::optional<double> duration; // seconds of media
        double fraction = 0; // how far it got, 0 to 1
        bool ended = false; // done or failed: nothing of it is left to do
    };
    QList<Item> items;
    double encodingSeconds = 0;
};

// How long the run needs before it has encoded so long that its rate means something.
constexpr double EstimateAfterSeconds = 5;

// Wall time spent encoding, paused time not counted; times in milliseconds from any
// fixed point.
class EncodingClock
{
public:
    void start(qint64 nowMs);
    void pause(qint64 nowMs);
    void resume(qint64 nowMs);
    double seconds(qint64 nowMs) const;

private:
    qint64 m_counted = 0;
    std::optional<qint64> m_since; // running since, while not paused
};

// Seconds of wall time still to go: the media still to encode over the media encoded
// per second so far. Items without a duration count as the average of those with one.
// Nothing while unknown: too early, nothing encoded yet, no durations at all, or done.
std::optional<qint64> estimate_seconds_left(const RunProgress &progress);

// The share of the items done, in per cent, those under way counted by how far they got.
int overall_percent(const RunProgress &progress);

// " · 剩余约 HH:MM:SS"
QString time_left_text(qint64 seconds);
