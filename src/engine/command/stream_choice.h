#pragma once

#include "command/presets.h"
#include "media/probe.h"

#include <QList>

#include <optional>

// What an output leaves out of its source that a user may miss; the row says so.
struct LeftOut
{
    int audio = 0; // audio streams this ffmpeg cannot read
    int subtitles = 0; // subtitles the container cannot hold (pictures in MP4/MOV, any in AVI)
    bool cover = false; // cover art of a sound file the container cannot hold
    // Moving pictures beside the one converted: a second angle, a motion photo's; in a
    // stream copy, those the container cannot hold as they are and still-image tracks.
    int videos = 0;
    int attachments = 0; // attached files (fonts) the container cannot hold
    int telemetry = 0; // a GoPro's recorded sensors (GPS among them) the container cannot hold
    int data = 0; // data streams of no kind we know that the container cannot hold

    bool any() const
    {
        return audio > 0 || subtitles > 0 || cover || videos > 0 || attachments > 0 || telemetry > 0 || data > 0;
    }
    bool operator==(const LeftOut &other) const
    {
        return audio == other.audio && subtitles == other.subtitles && cover == other.cover
               && videos == other.videos && attachments == other.attachments && telemetry == other.telemetry
               && data == other.data;
    }
};

// Why a stream copy into the container would not play as its source does.
enum class CopyObstacle {
    PictureNotHeld, // the container takes no picture of its codec as it is
    TurnLost, // the picture is turned, and the container cannot say so
    TrimLost, // the source is trimmed by an edit list, which the container cannot carry
};

// The streams an output keeps, in the order it holds them, pointing into the source.
struct StreamChoice
{
    const StreamFacts *video = nullptr; // the moving picture; none for a sound file
    const StreamFacts *cover = nullptr; // cover art, kept as it is
    QList<const StreamFacts *> moreVideo; // in a stream copy, the other moving pictures
    QList<const StreamFacts *> audio; // in the source's order
    // In a stream copy, those of `audio` the container cannot hold as they are: encoded
    // to AAC, the picture still copied.
    QList<const StreamFacts *> encodedAudio;
    QList<const StreamFacts *> subtitles; // likewise
    QList<const StreamFacts *> data; // copied as they are
    QList<const StreamFacts *> attachments; // likewise
    // False where ffmpeg's own choice of streams keeps the same: one picture, one sound
    // and nothing else, all of it holdable.
    bool mapped = false;
    LeftOut leftOut;
    // In a stream copy, why the output would not play as its source; nothing where it would.
    std::optional<CopyObstacle> obstacle;
    // The source holds neither a moving picture nor a sound: nothing to convert.
    bool nothingToConvert = false;
};

// Whether a picture track holds so few frames that it is a still: a motion photo's top
// shots, or a cover that stands for a whole song or talk.
bool is_still(const StreamFacts &picture);

// Which streams of `source` the output of `settings` keeps:
// - the moving picture: among several (a motion photo, a file with a still first) the
//   one with the most frames, then the longest, then not an image format, then the first;
// - every sound this ffmpeg can read (in a stream copy, those the container cannot hold
//   as they are encoded to AAC);
// - in a stream copy, the other moving pictures the container holds as they are, but
//   still-image tracks of a few frames (a motion photo's top shots);
// - the subtitles the container can hold, text ones rewritten for it, pictures copied;
// - the cover art, where MP4 holds it;
// - the attachments, where Matroska holds them, and a GoPro's telemetry in MP4 and MOV.
// What is left out is counted, for the row's note. What no player shows and holds none
// of the day, the place or the device is left out without a word: a timecode track
// (ffmpeg keeps the timecode as the picture's own tag), a camera's own timed metadata
// (Apple's "mebx", Google's motion-photo "mett", GoPro's "fdsc"), the text track that
// holds MP4 chapters (the chapters themselves are kept) and DVD navigation packets.
// A stream copy meets an obstacle where its picture would not be held as it is, or would
// lose its turn or its trim.
StreamChoice choose_streams(const SourceFacts &source, const OutputSettings &settings);
