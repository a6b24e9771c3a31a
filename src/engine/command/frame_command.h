#pragma once

#include "media/probe.h"
#include "tools/tools.h"

#include <QByteArray>
#include <QStringList>

#include <optional>

// The largest edge of a list frame, in pixels: the tooltip shows it as it is, the row
// a scaled copy.
constexpr int FrameEdge = 320;

// The arguments (without the program) that make ffmpeg write one frame of `src` to its
// standard output as a PNG no larger than FrameEdge either way: from a tenth into the
// moving picture, found by a fast seek to the key frame before it, upright, deinterlaced
// and tone-mapped as the conversion would show it; for a sound file, its cover as it is.
// The frame's brightness figures go to standard error, for frame_shows_little(). Empty
// when the source has neither. Pure.
QStringList frame_arguments(const EngineCapabilities &engine, const SourceFacts &source,
                            std::optional<double> duration, const QString &src);

// The arguments that look further for a frame that shows something, for when the first
// shows little: one frame a second over the next seconds of the moving picture, the
// first of them neither dark nor washed out; no output when none is. Empty for a source
// without a moving picture, whose cover is what it is. Pure.
QStringList later_frame_arguments(const EngineCapabilities &engine, const SourceFacts &source,
                                  std::optional<double> duration, const QString &src);

// Whether the frame that frame_arguments() made, judged by the figures it wrote to
// standard error, is nearly black or nearly one flat colour: a fade from black, a flash,
// a blank title card. False when the figures are missing. Pure.
bool frame_shows_little(const QByteArray &standardError);
