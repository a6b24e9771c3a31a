/*
 * Turns the signal-driven media probe and engine detection into blocking calls, each spinning a
 * local event loop until finished arrives.
 */
#include "probe_wait.h"

#include "tools/engine_detection.h"

#include <QEventLoop>

std::optional<ProbeResult> probe_and_wait(const QString &path, int timeLimitMs)
{
    MediaProbe probe(path, locate_tools());
    probe.set_time_limit(timeLimitMs);
    std::optional<ProbeResult> answer;
    bool answered = false;
    QEventLoop loop;
    QObject::connect(&probe, &MediaProbe::finished, &loop, [&](const std::optional<ProbeResult> &result) {
        answer = result;
        answered = true;
        loop.quit();
    });
    probe.start();
    // If finished comes during start(), quit() precedes exec() and has no effect, so the loop must
    // be skipped. The flag is separate because an empty answer is also a result.
    if (!answered)
        loop.exec();
    return answer;
}

EngineCapabilities detect_engine_and_wait(const QString &ffmpeg)
{
    EngineDetection detection;
    EngineCapabilities found;
    QEventLoop loop;
    QObject::connect(&detection, &EngineDetection::finished, &loop, [&](const EngineCapabilities &capabilities) {
        found = capabilities;
        loop.quit();
    });
    detection.start(ffmpeg);
    loop.exec();
    return found;
}
