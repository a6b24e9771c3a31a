/*
 * Estimates a run's remaining time and overall percentage from a snapshot of its items, and keeps
 * the clock that supplies the encoding time. The clock reads no time itself: callers pass in every
 * instant.
 */
#include "run/time_left.h"

#include "batch_texts.h"
#include "format.h"

#include <cmath>

std::optional<qint64> estimate_seconds_left(const RunProgress &progress)
{
    if (progress.encodingSeconds < EstimateAfterSeconds)
        return std::nullopt;
    double known = 0;
    int knownCount = 0;
    for (const RunProgress::Item &item : progress.items) {
        if (item.duration && *item.duration > 0) {
            known += *item.duration;
            ++knownCount;
        }
    }
    if (knownCount == 0)
        return std::nullopt;
    const double average = known / knownCount;
    double encoded = 0;
    double left = 0;
    for (const RunProgress::Item &item : progress.items) {
        // Take items of 100 s at 0.5 and of unknown length at 0, after 10 s of encoding: the
        // average is 100, encoded 50 and left 150, so the rate is 5 and 30 s remain.
        const double media = item.duration && *item.duration > 0 ? *item.duration : average;
        encoded += media * item.fraction;
        if (!item.ended)
            left += media * (1 - item.fraction);
    }
    if (encoded <= 0 || left <= 0)
        return std::nullopt;
    const double rate = encoded / progress.encodingSeconds;
    return qint64(std::ceil(left / rate));
}

int overall_percent(const RunProgress &progress)
{
    if (progress.items.isEmpty())
        return 0;
    double done = 0;
    for (const RunProgress::Item &item : progress.items)
        done += item.ended ? 1.0 : item.fraction;
    // Truncated, not rounded: 100 appears only once the whole sum is reached. A failed item counts
    // in full.
    return int(done * 100 / double(progress.items.size()));
}

QString time_left_text(qint64 seconds)
{
    return SessionText::TimeLeft.arg(format_duration(double(seconds)));
}

void EncodingClock::start(qint64 nowMs)
{
    m_counted = 0;
    m_since = nowMs;
}

void EncodingClock::pause(qint64 nowMs)
{
    // A second pause finds m_since empty and adds nothing.
    if (m_since)
        m_counted += nowMs - *m_since;
    m_since.reset();
}

void EncodingClock::resume(qint64 nowMs)
{
    if (!m_since)
        m_since = nowMs;
}

double EncodingClock::seconds(qint64 nowMs) const
{
    return double(m_counted + (m_since ? nowMs - *m_since : 0)) / 1000.0;
}
