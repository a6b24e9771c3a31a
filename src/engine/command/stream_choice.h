#pragma once

#include "command/presets.h"
#include "media/probe.h"

#include <QList>

// What an output leaves out of its source that a user may miss; the row says so.
struct LeftOut
{
    int audio = 0; // audio streams this ffmpeg cannot read
    int subtitles = 0; // subtitles the container cannot hold (pictures in MP4/MOV, any in AVI)
    bool cover = false; // cover art of a sound file the container cannot hold
    int copies = 0; // in a stream copy: video or audio the container cannot hold as it is
    int videos = 0; // moving pictures beside the one converted: a second angle, a motion photo's
    int attachments = 0; // attached files (fonts) the container cannot hold
    int telemetry = 0; // a GoPro's recorded sensors (GPS among them) the container cannot hold
    int data = 0; // data streams of no kind we know that the container cannot hold

    bool any() const
    {
        return audio > 0 || subtitles > 0 || cover || copies > 0 || videos > 0 || attachments > 0 || telemetry > 0
               || data > 0;
    }
    bool operator==(const LeftOut &other) const
    {
        return audio == other.audio && subtitles == other.subtitles && cover == other.cover
               && copies == other.copies && videos == other.videos && attachments == other.attachments
               && telemetry == other.telemetry && data == other.data;
    }
};

// The streams an output keeps, in the order it holds them, pointing into the source.
struct StreamChoice
{
    const StreamFacts *video = nullptr; // the moving picture; none for a sound file
    const StreamFacts *cover = nullptr; // cover art, kept as it is
    QList<const StreamFacts *> moreVideo; // in a stream copy, the other moving pictures
    QList<const StreamFacts *> audio; // in the source's order
    QList<const StreamFacts *> subtitles; // likewise
    QList<const StreamFacts *> data; // copied as they are
    QList<const StreamFacts *> attachments; // likewise
    // False where ffmpeg's own choice of streams keeps the same: one picture, one sound
    // and nothing else, all of it holdable.
    bool mapped = false;
    LeftOut leftOut;
};

// Which streams of `source` the output of `settings` keeps:
// - the moving picture: among several (a motion photo, a file with a still first) the
//   one with the most frames, then the longest, then not an image format, then the first;
// - every sound this ffmpeg can read (in a stream copy, every sound the container holds);
// - in a stream copy, the other moving pictures the container holds as they are;
// - the subtitles the container can hold, text ones rewritten for it, pictures copied;
// - the cover art, where MP4 holds it;
// - the attachments, where Matroska holds them, and a GoPro's telemetry in MP4 and MOV.
// What is left out is counted, for the row's note. What no player shows and holds none
// of the day, the place or the device is left out without a word: a timecode track
// (ffmpeg keeps the timecode as the picture's own tag), a camera's own timed metadata
// (Apple's "mebx", Google's motion-photo "mett", GoPro's "fdsc"), the text track that
// holds MP4 chapters (the chapters themselves are kept) and DVD navigation packets.
StreamChoice choose_streams(const SourceFacts &source, const OutputSettings &settings);
