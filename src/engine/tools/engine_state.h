#pragma once

#include "tools/tools.h"

#include <QObject>

// The tools beside the program and what their ffmpeg offers, as one state that the list
// and the start of a run share. A tool copied beside the program since the last look is
// found at the next; an encoder once found is kept for the life of the program.
class EngineState : public QObject
{
    Q_OBJECT

public:
    explicit EngineState(QObject *parent = nullptr);

    // The tools, each missing one looked for again.
    ToolPaths tools();
    const EngineCapabilities &capabilities() const { return m_capabilities; }
    // Whether the listings have ended since they last began.
    bool known() const { return m_known; }

    // Runs the encoder and filter listings of the located ffmpeg beside the event loop.
    void detect();
    // How long each listing may take; for tests.
    void set_listing_time_limit(int ms) { m_listingLimitMs = ms; }

signals:
    // The listings have ended: capabilities() says what they found.
    void capabilities_known();

private:
    ToolPaths m_tools;
    EngineCapabilities m_capabilities;
    bool m_known = false;
    int m_listingLimitMs;
};
