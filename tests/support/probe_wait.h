#pragma once

#include "media/media_probe.h"
#include "process/tool_runner.h"

#include <optional>

// Probes one file and turns the event loop until the probe has answered.
std::optional<ProbeResult> probe_and_wait(const QString &path, int timeLimitMs = ToolRunner::ReadingTimeLimitMs);

// Runs the engine's listings for this ffmpeg and turns the event loop until they end.
EngineCapabilities detect_engine_and_wait(const QString &ffmpeg);
