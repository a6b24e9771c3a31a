#pragma once

#include "media/probe.h"
#include "tools/tools.h"

#include <QStringList>

#include <optional>

// The largest edge of a list frame, in pixels: the tooltip shows it as it is, the row
// a scaled copy.
constexpr int FrameEdge = 320;

// The arguments (without the program) that make ffmpeg write one frame of `src` to its
// standard output as a PNG no larger than FrameEdge either way: from a tenth into the
// moving picture, found by a fast seek to the key frame before it, upright, deinterlaced
// and tone-mapped as the conversion would show it; for a sound file, its cover as it is.
// Empty when the source has neither. Pure.
QStringList frame_arguments(const EngineCapabilities &engine, const SourceFacts &source,
                            std::optional<double> duration, const QString &src);
