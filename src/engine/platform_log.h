#pragma once

#include <QLoggingCategory>

// Failures of the operating system calls behind the platform layer.
Q_DECLARE_LOGGING_CATEGORY(lcPlatform)
// The FFmpeg tools: failed starts, time limits reached, listings that gave nothing.
Q_DECLARE_LOGGING_CATEGORY(lcTools)
