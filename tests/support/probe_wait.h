#pragma once

#include "media_probe.h"

#include <optional>

// Probes one file and turns the event loop until the probe has answered.
std::optional<ProbeResult> probe_and_wait(const QString &path, int timeLimitMs = MediaProbe::DefaultTimeLimitMs);
