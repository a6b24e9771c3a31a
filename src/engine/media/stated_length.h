#pragma once

#include "media/probe.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// A file's stated length is read from its header or its first and last timestamps. A
// transport stream joined from segments whose clocks differ, or a camera's stream whose
// clock was set midway, states the distance between those clocks instead; its packets
// tell what it plays.

// How long a source runs: its duration, unless its size cannot hold what its streams
// spend over that time, which is then cut in that proportion. A stream that says it is
// shorter counts for its own length only. Pure.
std::optional<double> length_the_size_holds(const ProbeResult &source);

// Whether the stated length is worth checking against the packets: the size holds less
// than half of it, the picture's rate over it is next to nothing, or it is shorter than
// two of the picture's frames.
bool stated_length_doubtful(const ProbeResult &source);

// The arguments of ffprobe that list the timestamps of every packet of one stream.
QStringList timeline_arguments(const QString &path, int streamIndex);

// The stream whose packets tell a file's timeline: its moving picture, else its first
// sound; nothing when it has neither.
std::optional<int> timeline_stream(const SourceFacts &streams);

// What those arguments print, read as a timeline: the seconds it plays, its stretches
// laid end to end, and how many times its clock jumped between them (back by more than
// a second, or ahead by more than any pause between a stream's packets). Nothing when it
// lists fewer than two packets. Pure.
struct Timeline
{
    double played = 0;
    int jumps = 0;
};
std::optional<Timeline> parse_timeline(const QByteArray &listing);

// Whether the packets play well past the stated length: twice as long or more. Pure.
bool plays_past(const Timeline &timeline, const ProbeResult &stated);

// The result with the length its timeline plays; the streams' own lengths no longer than
// that, and unknown where they were no longer than a stated length the packets outran.
// Pure.
ProbeResult with_played_length(ProbeResult result, const Timeline &timeline);
