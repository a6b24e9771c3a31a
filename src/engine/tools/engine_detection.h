#pragma once

#include "tools/tools.h"
#include "process/tool_runner.h"

#include <QObject>


// Asks the located ffmpeg, without blocking the thread it lives on, which H.264 encoder
// it offers and whether it can tone-map: its encoder and filter listings run side by
// side, each with a time limit.
class EngineDetection : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    void set_time_limit(int ms) { m_limitMs = ms; }
    // Emits finished() exactly once, after returning; with no ffmpeg, nothing is run.
    void start(const QString &ffmpeg);

signals:
    // No encoder found when the listing failed, timed out or offers none.
    void finished(const EngineCapabilities &capabilities);

private:
    ToolRunner *run_listing(const QString &ffmpeg, const QString &what);
    void on_listing_done();

    int m_limitMs = ToolRunner::ReadingTimeLimitMs;
    int m_pending = 0;
    EngineCapabilities m_found;
};
