#pragma once

#include <QString>

// The layout an AAC track of `layout` (ffprobe's channel_layout) is encoded in: one that
// AAC names by number, so that phones and TVs know where each channel goes. Empty where
// the layout is one of those already, or not known well enough to move: the encoder
// then takes it as it is. Side and back speakers are the same pair to AAC; a 6.1 or 7.0
// takes 7.1's places, with its missing channels silent.
QString aac_channel_layout(const QString &layout);
