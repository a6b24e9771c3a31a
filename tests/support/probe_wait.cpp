#include "probe_wait.h"

#include <QEventLoop>

std::optional<ProbeResult> probe_and_wait(const QString &path, int timeLimitMs)
{
    MediaProbe probe(path);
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
    if (!answered)
        loop.exec();
    return answer;
}
