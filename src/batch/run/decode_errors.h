#pragma once

#include <QByteArray>

// How many decoding errors ffmpeg reported in its error output: a line of a decoder
// that lost a packet, a slice or a frame counts once, with its "Last message repeated"
// tally; a demuxer that had to skip over unreadable bytes counts as a whole damaged
// stretch. Pure.
int count_decode_errors(const QByteArray &standardError);

// From this many on, a source is damaged where a user sees it: healthy files of every
// kind give none, a file with a stretch overwritten gives dozens to hundreds.
constexpr int DamageThreshold = 10;
