#pragma once

#include "presets.h"
#include "probe.h"

#include <QList>

// What an output leaves out of its source that a user may miss; the row says so.
struct LeftOut
{
    int audio = 0; // audio streams this ffmpeg cannot read
    int subtitles = 0; // subtitles the container cannot hold (pictures in MP4/MOV, any in AVI)
    bool cover = false; // cover art of a sound file the container cannot hold
    int copies = 0; // in a stream copy: video or audio the container cannot hold as it is

    bool any() const { return audio > 0 || subtitles > 0 || cover || copies > 0; }
    bool operator==(const LeftOut &other) const
    {
        return audio == other.audio && subtitles == other.subtitles && cover == other.cover
               && copies == other.copies;
    }
};

// The streams an output keeps, in the order it holds them, pointing into the source.
struct StreamChoice
{
    const StreamFacts *video = nullptr; // the moving picture; none for a sound file
    const StreamFacts *cover = nullptr; // a sound file's cover art, kept as it is
    QList<const StreamFacts *> audio; // in the source's order
    QList<const StreamFacts *> subtitles; // likewise
    // False where ffmpeg's own choice of streams keeps the same: one picture, one sound
    // and nothing else, all of it holdable.
    bool mapped = false;
    LeftOut leftOut;
};

// Which streams of `source` the output of `settings` keeps:
// - the moving picture: among several (a motion photo, a file with a still first) the
//   one with the most frames, then the longest, then not an image format, then the first;
// - every sound this ffmpeg can read (in a stream copy, every sound the container holds);
// - the subtitles the container can hold, text ones rewritten for it, pictures copied;
// - a sound file's cover art, where MP4 holds it.
// Data, timecode, attachments and the cover art of a video are left out without a word.
StreamChoice choose_streams(const SourceFacts &source, const OutputSettings &settings);
