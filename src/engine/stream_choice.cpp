/*
 * Decides which streams of a source go into an output and counts those left out. The tables say
 * what the containers take, and the helpers rank the videos and check codecs against the tables.
 * choose_streams() counts the streams in a first pass, picks the video, then keeps or counts
 * sound, subtitles and cover art in a second pass. The result points into the source, which must
 * stay alive and unchanged while it is used.
 */
#include "stream_choice.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

// What each container takes as it is, as ffmpeg 5.1's muxers answered a stream copy of
// each codec: MP4 only what its own tables name; MOV, AVI and Matroska almost anything.
const QStringList Mp4Holds{u"h264"_s, u"hevc"_s, u"mpeg4"_s, u"mpeg2video"_s, u"mpeg1video"_s, u"mjpeg"_s,
                           u"png"_s,  u"av1"_s,  u"vp9"_s,   u"aac"_s,        u"ac3"_s,        u"eac3"_s,
                           u"dts"_s,  u"mp2"_s,  u"mp3"_s,   u"opus"_s,       u"vorbis"_s,     u"alac"_s};
const QStringList MovRefuses{u"vp8"_s,      u"vp9"_s,    u"av1"_s,   u"opus"_s,  u"flac"_s,
                             u"truehd"_s,   u"adpcm_ms"_s, u"amr_nb"_s, u"amr_wb"_s};
const QStringList AviRefuses{u"opus"_s, u"pcm_s16be"_s, u"alac"_s, u"truehd"_s};
const QStringList TextSubtitles{u"subrip"_s, u"ass"_s, u"ssa"_s, u"webvtt"_s, u"mov_text"_s, u"text"_s};
// The picture subtitles Matroska holds.
const QStringList PictureSubtitles{u"hdmv_pgs_subtitle"_s, u"dvd_subtitle"_s, u"dvb_subtitle"_s};
const QStringList ImageCodecs{u"mjpeg"_s, u"png"_s, u"bmp"_s, u"webp"_s, u"tiff"_s, u"gif"_s};
// The cover art formats the MP4 muxer writes into its cover box.
const QStringList CoverCodecs{u"mjpeg"_s, u"png"_s, u"bmp"_s};

// MP4 has a list of what it accepts, MOV and AVI lists of what they refuse. A codec in no table is
// therefore refused by MP4 and accepted by the others. An empty codec is turned away first, as the
// refusal lists would let it through.
bool holds_as_is(const QString &muxer, const StreamFacts &stream)
{
    if (stream.codec.isEmpty())
        return false;
    if (muxer == "mp4"_L1)
        return Mp4Holds.contains(stream.codec);
    if (muxer == "mov"_L1)
        return !MovRefuses.contains(stream.codec);
    if (muxer == "avi"_L1)
        return !AviRefuses.contains(stream.codec);
    return true;
}

// Cover art is kept apart from the moving picture by its attachedPicture mark.
bool is_candidate(const StreamFacts &stream)
{
    return stream.type == StreamFacts::Type::Video && !stream.attachedPicture;
}

// Whether `stream` moves more than `best`.
bool moves_more(const StreamFacts &stream, const StreamFacts &best)
{
    // A missing count is taken as 0, so a stream with a known count beats one without. A clip of
    // 300 frames beats a still of 1, whatever their durations.
    const qint64 frames = stream.frames.value_or(0);
    const qint64 bestFrames = best.frames.value_or(0);
    if (frames != bestFrames)
        return frames > bestFrames;
    const double duration = stream.duration.value_or(0);
    const double bestDuration = best.duration.value_or(0);
    if (duration != bestDuration)
        return duration > bestDuration;
    // The last tie-break only replaces an image format by another codec. On a full tie the answer
    // is false, so chosen_video() keeps the earlier stream.
    return ImageCodecs.contains(best.codec) && !ImageCodecs.contains(stream.codec);
}

// The moving picture; none when there is none.
const StreamFacts *chosen_video(const SourceFacts &source)
{
    const StreamFacts *best = nullptr;
    for (const StreamFacts &stream : source) {
        if (is_candidate(stream) && (!best || moves_more(stream, *best)))
            best = &stream;
    }
    return best;
}

bool is_text_subtitle(const StreamFacts &stream)
{
    return TextSubtitles.contains(stream.codec);
}

} // namespace

StreamChoice choose_streams(const SourceFacts &source, const OutputSettings &settings)
{
    StreamChoice choice;
    const QString &muxer = settings.muxer;
    const bool copy = settings.streamCopy;
    int pictures = 0;
    int sounds = 0;
    bool subtitles = false;
    for (const StreamFacts &stream : source) {
        pictures += is_candidate(stream) ? 1 : 0;
        sounds += stream.type == StreamFacts::Type::Audio ? 1 : 0;
        subtitles = subtitles || stream.type == StreamFacts::Type::Subtitle;
    }

    choice.video = chosen_video(source);
    // No other video is tried when the container refuses the chosen one: the output goes without
    // and one lost copy is counted.
    if (choice.video && copy && !holds_as_is(muxer, *choice.video)) {
        choice.video = nullptr;
        ++choice.leftOut.copies;
    }
    for (const StreamFacts &stream : source) {
        if (stream.type == StreamFacts::Type::Audio) {
            // Tested before the copy rule, so that an unreadable sound counts as audio, not as a
            // lost copy, in either mode.
            if (stream.codec.isEmpty())
                ++choice.leftOut.audio;
            else if (copy && !holds_as_is(muxer, stream))
                ++choice.leftOut.copies;
            else
                choice.audio << &stream;
        } else if (stream.type == StreamFacts::Type::Subtitle) {
            // Stream copy plays no part here. A subrip stream is kept in Matroska, MP4 and MOV but
            // not in AVI; hdmv_pgs_subtitle is kept in Matroska alone.
            const bool text = is_text_subtitle(stream);
            const bool held = muxer == "matroska"_L1 ? text || PictureSubtitles.contains(stream.codec)
                                                      : text && muxer != "avi"_L1;
            if (held)
                choice.subtitles << &stream;
            else
                ++choice.leftOut.subtitles;
        } else if (pictures == 0 && stream.attachedPicture && !choice.cover) {
            // Reached only when the source has no moving picture, so a video's cover art is not
            // counted as left out. Once a cover is kept, further ones are passed over.
            if (muxer == "mp4"_L1 && CoverCodecs.contains(stream.codec))
                choice.cover = &stream;
            else
                choice.leftOut.cover = true;
        }
    }
    // Where nothing would be kept, ffmpeg's own choice fails the file with its own words.
    const bool keepsAny = choice.video || choice.cover || !choice.audio.isEmpty();
    // One h264 and one aac stream, both kept, leave this false; a second aac stream makes sounds 2
    // and sets it. A subtitle stream sets it even when it is left out, provided a picture, sound
    // or cover is kept.
    choice.mapped = keepsAny && (pictures > 1 || sounds > 1 || subtitles || choice.cover || choice.leftOut.any());
    return choice;
}
