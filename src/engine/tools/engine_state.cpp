/*
 * Keeps the tool paths and ffmpeg's capabilities, refreshed by a short-lived EngineDetection that
 * is deleted after it reports.
 */
#include "tools/engine_state.h"

#include "tools/engine_detection.h"

EngineState::EngineState(QObject *parent)
    : QObject(parent)
    , m_listingLimitMs(ToolRunner::ReadingTimeLimitMs)
{
}

ToolPaths EngineState::tools()
{
    m_tools = locate_tools(m_tools);
    return m_tools;
}

void EngineState::detect()
{
    m_known = false;
    auto *detection = new EngineDetection(this);
    detection->set_time_limit(m_listingLimitMs);
    connect(detection, &EngineDetection::finished, this, [this](const EngineCapabilities &found) {
        // A detection without an encoder leaves the earlier capabilities untouched, tone mapping
        // included, yet known() still turns true.
        if (found.encoder.found())
            m_capabilities = found;
        m_known = true;
        emit capabilities_known();
    });
    connect(detection, &EngineDetection::finished, detection, &QObject::deleteLater);
    detection->start(tools().ffmpeg);
}
