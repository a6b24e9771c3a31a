#include "command/stream_choice.h"

#include <QStringList>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QStringList ImageCodecs{u"mjpeg"_s, u"png"_s, u"bmp"_s, u"webp"_s, u"tiff"_s, u"gif"_s};

// Data no player shows, holding none of the day, the place or the device: see
// choose_streams().
bool is_camera_internal(const StreamFacts &stream)
{
    static const QStringList tags{u"tmcd"_s, u"mebx"_s, u"mett"_s, u"fdsc"_s};
    return tags.contains(stream.codecTag) || (stream.codecTag == "text"_L1 && stream.codec == "bin_data"_L1)
           || stream.codec == "dvd_nav_packet"_L1;
}

bool is_candidate(const StreamFacts &stream)
{
    return stream.type == StreamFacts::Type::Video && !stream.attachedPicture;
}

// Whether `stream` moves more than `best`.
bool moves_more(const StreamFacts &stream, const StreamFacts &best)
{
    const qint64 frames = stream.frames.value_or(0);
    const qint64 bestFrames = best.frames.value_or(0);
    if (frames != bestFrames)
        return frames > bestFrames;
    const double duration = stream.duration.value_or(0);
    const double bestDuration = best.duration.value_or(0);
    if (duration != bestDuration)
        return duration > bestDuration;
    return ImageCodecs.contains(best.codec) && !ImageCodecs.contains(stream.codec);
}

// A track of so few frames beside the moving picture is a still: a motion photo's top
// shots, which a copy would stretch over the whole length.
constexpr qint64 StillTrackFrames = 5;
// How much longer than its length a picture's frames may last before the clip counts
// as trimmed; the frames of a longer rate may add three of theirs.
constexpr double TrimSeconds = 0.5;
constexpr double TrimFrames = 3;

// Whether an edit list hides frames before the picture's start, as a phone or an editor
// trims without encoding again: as its box says, or where the picture's frames last
// notably longer than the picture itself.
bool is_trimmed(const StreamFacts &video)
{
    // Half a frame and more hidden before the start, whatever the rate.
    if (video.hiddenLead && video.frameRate > 0 && *video.hiddenLead * video.frameRate >= 0.5)
        return true;
    if (!video.frames || !video.duration || video.frameRate <= 0)
        return false;
    const double framesLast = double(*video.frames) / video.frameRate;
    return framesLast - *video.duration > std::max(TrimSeconds, TrimFrames / video.frameRate);
}

std::optional<CopyObstacle> copy_obstacle(const StreamFacts &video, const ContainerTraits &container)
{
    if (!container.holds_as_is(video.codec))
        return CopyObstacle::PictureNotHeld;
    if (video.turned && !container.holds_turn())
        return CopyObstacle::TurnLost;
    if (is_trimmed(video) && !container.holds_trim())
        return CopyObstacle::TrimLost;
    return std::nullopt;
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

} // namespace

bool is_still(const StreamFacts &picture)
{
    return picture.frames && *picture.frames <= StillTrackFrames;
}

StreamChoice choose_streams(const SourceFacts &source, const OutputSettings &settings)
{
    StreamChoice choice;
    const ContainerTraits &container = settings.container;
    const bool copy = settings.streamCopy;
    int pictures = 0;
    int sounds = 0;
    bool subtitles = false;
    for (const StreamFacts &stream : source) {
        pictures += is_candidate(stream) ? 1 : 0;
        sounds += stream.type == StreamFacts::Type::Audio ? 1 : 0;
        subtitles = subtitles || stream.type == StreamFacts::Type::Subtitle;
    }

    const StreamFacts *const moving = chosen_video(source);
    choice.video = moving;
    choice.nothingToConvert = !source.isEmpty() && !moving && sounds == 0;
    if (moving && copy)
        choice.obstacle = copy_obstacle(*moving, container);
    for (const StreamFacts &stream : source) {
        if (is_candidate(stream) && &stream != moving) {
            // A copy costs nothing more; an encode of each would.
            if (copy && !is_still(stream) && container.holds_as_is(stream.codec))
                choice.moreVideo << &stream;
            else
                ++choice.leftOut.videos;
        } else if (stream.type == StreamFacts::Type::Audio) {
            if (stream.codec.isEmpty()) {
                ++choice.leftOut.audio;
                continue;
            }
            choice.audio << &stream;
            if (copy && !container.holds_as_is(stream.codec))
                choice.encodedAudio << &stream;
        } else if (stream.type == StreamFacts::Type::Subtitle) {
            const bool held = !container.text_subtitle_codec(stream.codec).isEmpty()
                              || container.holds_picture_subtitle(stream.codec);
            if (held)
                choice.subtitles << &stream;
            else
                ++choice.leftOut.subtitles;
        } else if (stream.attachedPicture && !choice.cover) {
            if (container.holds_cover(stream.codec))
                choice.cover = &stream;
            else
                choice.leftOut.cover = true;
        } else if (stream.type == StreamFacts::Type::Attachment) {
            if (container.holds_attachments())
                choice.attachments << &stream;
            else
                ++choice.leftOut.attachments;
        } else if (stream.type == StreamFacts::Type::Data && !is_camera_internal(stream)) {
            if (container.holds_data(stream.codecTag))
                choice.data << &stream;
            else if (stream.codecTag == "gpmd"_L1)
                ++choice.leftOut.telemetry;
            else
                ++choice.leftOut.data;
        }
    }
    const qsizetype others = choice.moreVideo.size() + choice.data.size() + choice.attachments.size();
    // Where nothing would be kept, ffmpeg's own choice fails the file with its own words.
    const bool keepsAny = choice.video || choice.cover || !choice.audio.isEmpty();
    choice.mapped = keepsAny
                    && (pictures > 1 || sounds > 1 || subtitles || choice.cover || others > 0 || choice.leftOut.any());
    return choice;
}
