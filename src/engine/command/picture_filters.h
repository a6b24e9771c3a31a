#pragma once

#include "media/probe.h"

#include <QString>

// The filters that show a source's picture as players do, shared by the conversion and
// the list's frames.

// PQ or HLG.
bool is_hdr(const StreamFacts &stream);

// Everything but a stream known to be progressive: DV and MPEG-4 in AVI, for one, say
// nothing of their fields, and a camcorder's stream may turn interlaced midway.
bool may_be_interlaced(const StreamFacts &stream);

// Pixels that are not square.
bool is_anamorphic(const StreamFacts &stream);

// HDR to SDR: to linear light, tone-mapped with hable keeping the colours' saturation,
// then BT.709 in TV range, 8 bits.
QString tone_map_filter(const StreamFacts &video);

// Non-square pixels made square by widening the picture, as players show it; the height
// kept even for the encoder.
extern const QString SquarePixelsFilter;

// One output frame per input frame, so that "-r" keeps its pattern; only frames flagged
// interlaced are touched.
extern const QString DeinterlaceFilter;
