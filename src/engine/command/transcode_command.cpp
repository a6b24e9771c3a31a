#include "command/transcode_command.h"

#include "command/picture_filters.h"

#include "media/audio_layouts.h"
#include "media/containers.h"
#include "engine_texts.h"
#include "media/recording_date.h"
#include "command/stream_choice.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// What x264 spends at the presets' quality levels, in bits per output pixel and frame,
// measured on the sample videos (see the README): what nine files in ten or more stayed
// within, for the size estimate, which had better come out high than low, and the most, to
// leave the command alone where a cap could not bite.
struct QualitySpend
{
    double high;
    double most;
};
constexpr QualitySpend HighQualitySpend{0.12, 0.24}; // -crf 23
constexpr QualitySpend LowQualitySpend{0.09, 0.20}; // -crf 26
constexpr qint64 PresetAudioRate = 192000;

QString kbits(qint64 bitsPerSecond)
{
    return u"%1k"_s.arg(std::max<qint64>(bitsPerSecond / 1000, 1));
}

// What the source spends on its picture, in H.264's terms: HEVC, VP9 and AV1 need
// fewer bits for the same picture, so they are given the half more H.264 would need.
std::optional<qint64> source_rate_in_h264(const StreamFacts *video)
{
    if (!video || !video->bitRate)
        return std::nullopt;
    static const QStringList efficient{u"hevc"_s, u"vp9"_s, u"av1"_s};
    return efficient.contains(video->codec) ? *video->bitRate * 3 / 2 : *video->bitRate;
}

// Pixels per second of the output: the source's picture as shown, with square pixels,
// within the limit, at the output's frame rate; 0 when the probe did not tell the size.
double output_pixel_rate(const StreamFacts &video, const OutputSettings &settings)
{
    double width = video.quarterTurned ? video.height : video.width;
    double height = video.quarterTurned ? video.width : video.height;
    if (video.sampleAspect > 0)
        width *= video.sampleAspect;
    const double limited = settings.longEdge ? std::max(width, height) : width;
    if (settings.width != 0 && limited > settings.width) {
        width = width * settings.width / limited;
        height = height * settings.width / limited;
    }
    double fps = video.frameRate > 0 ? video.frameRate : 30;
    if (settings.fps != 0)
        fps = std::min<double>(fps, settings.fps);
    return width * height * fps;
}

struct VideoEncoding
{
    QStringList args;
    qint64 expectedRate = 0; // bits per second, 0 when unknown
};

// The encoder's options. The fixed-rate encoders are held to what the source spends, the
// quality-based one capped there where it would otherwise spend more.
VideoEncoding video_encoding(const QString &encoder, bool highClass, std::optional<qint64> cap,
                             double pixelRate)
{
    if (encoder == "libopenh264"_L1 || encoder == "h264_mf"_L1) {
        const qint64 preset = highClass ? 5000000 : 2500000;
        const qint64 rate = cap ? std::min(*cap, preset) : preset;
        if (encoder == "h264_mf"_L1)
            return {{u"-c:v"_s, encoder, u"-b:v"_s, kbits(rate)}, rate};
        return {{u"-c:v"_s, encoder, u"-b:v"_s, kbits(rate), u"-maxrate"_s, kbits(rate), u"-bufsize"_s,
                 kbits(2 * rate)},
                rate};
    }
    const QualitySpend spend = highClass ? HighQualitySpend : LowQualitySpend;
    const qint64 expected = qint64(pixelRate * spend.high);
    VideoEncoding encoding{{u"-c:v"_s, u"h264"_s, u"-crf"_s, highClass ? u"23"_s : u"26"_s}, expected};
    if (cap && (pixelRate == 0 || *cap < pixelRate * spend.most)) {
        // A buffer of one second: over a whole file the average stays near the cap.
        encoding.args << u"-maxrate"_s << kbits(*cap) << u"-bufsize"_s << kbits(*cap);
        encoding.expectedRate = expected == 0 ? *cap : std::min(expected, *cap);
    }
    return encoding;
}

// The preset's audio rate, or the source's where it is lower, but enough for its
// channels: a surround track's ceiling grows with them.
qint64 audio_rate(const StreamFacts *audio)
{
    if (!audio)
        return PresetAudioRate;
    const qint64 floor = audio_rate_floor(audio->channels);
    const qint64 ceiling = std::max(PresetAudioRate, floor);
    if (!audio->bitRate)
        return ceiling;
    return std::min(ceiling, std::max(*audio->bitRate, floor));
}

// A surround layout that AAC would write without a number, moved to one it numbers, for
// the output's `index`th sound.
QStringList audio_layout_filter(qsizetype index, const StreamFacts &audio)
{
    if (const QString layout = aac_channel_layout(audio.channelLayout); !layout.isEmpty())
        return {u"-filter:a:%1"_s.arg(index), u"aformat=channel_layouts="_s + layout};
    return {};
}

// An odd size without a limit: one edge line goes, nothing is resampled; a picture one
// pixel across gets one instead.
const QString EvenCropFilter = u"crop='trunc(iw/2)*2':'trunc(ih/2)*2':0:0"_s;
const QString EvenPadFilter = u"pad='ceil(iw/2)*2':'ceil(ih/2)*2'"_s;

// ffmpeg leaves the creation time out of the metadata it copies by default: it is
// asked for where the source has a date or Apple's keys (which the MP4 and MOV muxers
// write only with use_metadata_tags; that would move Android's location from its
// standard box into a key of its own, so it is not asked for otherwise). Copied whole, the metadata would carry
// the source's MP4 brands into the output's tags, beside the output's own: they are
// left out. The date itself follows creation_time_override().
QStringList keep_format_metadata(const FormatFacts &format, const ContainerTraits &container)
{
    QStringList args;
    if (!format.creationTime.isEmpty() || format.quickTimeKeys) {
        args << u"-map_metadata"_s << u"0"_s;
        for (const QString &key : {u"major_brand"_s, u"minor_version"_s, u"compatible_brands"_s})
            args << u"-metadata"_s << key + u'=';
    }
    if (const std::optional<QString> date = creation_time_override(format.creationTime, format.fileModified, container))
        args << u"-metadata"_s << u"creation_time="_s + *date;
    return args;
}

// The streams chosen, in the order the output holds them.
QStringList map_arguments(const StreamChoice &streams)
{
    QStringList args;
    for (const StreamFacts *picture : {streams.video, streams.cover}) {
        if (picture)
            args << u"-map"_s << u"0:%1"_s.arg(picture->index);
    }
    for (const QList<const StreamFacts *> &kind :
         {streams.moreVideo, streams.audio, streams.subtitles, streams.data, streams.attachments}) {
        for (const StreamFacts *stream : kind)
            args << u"-map"_s << u"0:%1"_s.arg(stream->index);
    }
    return args;
}

// Where the container writes every text subtitle as one codec, one option says so;
// elsewhere each is named only where it changes.
QStringList subtitle_codecs(const StreamChoice &streams, const ContainerTraits &container, bool copy)
{
    if (streams.subtitles.isEmpty())
        return {};
    if (container.textSubtitles == ContainerTraits::TextSubtitles::AsMovText)
        return {u"-c:s"_s, u"mov_text"_s};
    QStringList args;
    if (!copy)
        args << u"-c:s"_s << u"copy"_s;
    for (qsizetype i = 0; i < streams.subtitles.size(); ++i) {
        const QString &codec = streams.subtitles[i]->codec;
        const QString written = container.text_subtitle_codec(codec);
        if (!written.isEmpty() && written != codec)
            args << u"-c:s:%1"_s.arg(i) << written;
    }
    return args;
}

// MP4 and MOV players show a track's handler name as its title; ffmpeg copies the
// title tag itself, which Matroska shows. It copies the language too, but MOV's muxer
// drops a code its table does not know, so that one is given in the form it knows.
QStringList track_metadata(const StreamChoice &streams, const ContainerTraits &container)
{
    QStringList args;
    for (const auto &[kind, list] : {std::pair{u"a"_s, streams.audio}, std::pair{u"s"_s, streams.subtitles}}) {
        for (qsizetype i = 0; i < list.size(); ++i) {
            const QString stream = u"-metadata:s:%1:%2"_s.arg(kind).arg(i);
            if (container.quickTime && !list[i]->title.isEmpty())
                args << stream << u"handler_name="_s + list[i]->title;
            if (const QString language = container.language_code(list[i]->language); !language.isEmpty())
                args << stream << u"language="_s + language;
        }
    }
    return args;
}

// What the output holds of the source, for the plan and its check.
void describe_output(TranscodeCommand &command, const StreamChoice &streams)
{
    const StreamFacts *video = streams.video;
    command.keepsVideo = video != nullptr;
    command.videoWidth = video ? video->width : 0;
    command.videoHeight = video ? video->height : 0;
    command.videoCodec = video ? video->codec : QString();
    command.videoDuration = video ? video->duration : std::nullopt;
    command.videoFrameSeconds = video && video->frameRate > 0 ? 1.0 / video->frameRate : 0;
    command.keptAudio = int(streams.audio.size());
    command.encodedAudio = int(streams.encodedAudio.size());
    command.leftOut = streams.leftOut;
    command.copyObstacle = streams.obstacle;
    command.nothingToConvert = streams.nothingToConvert;
}

// A stream copy: every stream as it is, but for the start codes some pictures need in
// the container and the sounds it cannot hold, encoded.
QStringList copy_arguments(const StreamChoice &streams, const ContainerTraits &container)
{
    QStringList args{u"-c"_s, u"copy"_s};
    // The pictures in the output's order, as map_arguments() lays them out.
    qsizetype picture = 0;
    for (const StreamFacts *stream : QList<const StreamFacts *>{streams.video, streams.cover} + streams.moreVideo) {
        if (!stream)
            continue;
        if (const QString filter = container.start_code_filter(stream->codec); !filter.isEmpty())
            args << u"-bsf:v:%1"_s.arg(picture) << filter;
        ++picture;
    }
    for (qsizetype i = 0; i < streams.audio.size(); ++i) {
        if (streams.encodedAudio.contains(streams.audio[i]))
            args << audio_layout_filter(i, *streams.audio[i]) << u"-c:a:%1"_s.arg(i) << u"aac"_s << u"-b:a:%1"_s.arg(i)
                 << kbits(audio_rate(streams.audio[i]));
    }
    return args;
}

// The picture's filters, in the order that costs least: frames to be dropped go before
// they are deinterlaced, scaled and tone-mapped; a rate raised, or unknown, is reached
// at the end of the chain (by "-r").
// A picture of a few frames at the start beside a sound that goes on: held, in an
// encode, until the sound ends.
bool still_beside_sound(const StreamChoice &streams, std::optional<double> length)
{
    return streams.video && is_still(*streams.video) && !streams.audio.isEmpty() && length && *length > 0;
}

struct FilterChain
{
    QStringList filters;
    QStringList outputOptions; // the cut at the source's length
    bool dropsFrames = false;
};

FilterChain filter_chain(const OutputSettings &settings, const StreamFacts *video, bool toneMap,
                         std::optional<double> length, bool stillBesideSound)
{
    FilterChain chain;
    QStringList &filters = chain.filters;
    if (video && stillBesideSound) {
        // A cover beside a song or a talk: players and video sites show black, or refuse
        // the file, where the picture ends long before the sound.
        filters << u"tpad=stop_mode=clone:stop_duration=%1"_s.arg(*length, 0, 'f', 3);
        chain.outputOptions << u"-t"_s << QString::number(*length, 'f', 3);
    } else if (video && settings.fps != 0 && video->frameRate > 0 && length && *length > 0) {
        // A new rate ends the picture at its last frame's start: held one frame of the
        // source longer, and cut at the source's end, it lasts as long as in the source.
        filters << u"tpad=stop_mode=clone:stop_duration=%1"_s.arg(1.0 / video->frameRate, 0, 'f', 6);
        chain.outputOptions << u"-t"_s << QString::number(*length, 'f', 3);
    }
    chain.dropsFrames = video && settings.fps != 0 && video->frameRate > settings.fps;
    if (chain.dropsFrames)
        filters << u"fps=%1"_s.arg(settings.fps);
    if (video && may_be_interlaced(*video))
        filters << DeinterlaceFilter;
    if (video && is_anamorphic(*video))
        filters << SquarePixelsFilter;
    if (settings.width != 0) {
        filters << build_vf(settings.width, settings.longEdge);
    } else if (video && !is_anamorphic(*video) && (video->width % 2 != 0 || video->height % 2 != 0)) {
        filters << (std::min(video->width, video->height) > 1 ? EvenCropFilter : EvenPadFilter);
    }
    if (toneMap)
        filters << tone_map_filter(*video);
    return chain;
}

struct PictureEncoding
{
    QStringList args;
    qint64 expectedRate = 0; // bits per second, 0 when unknown
    bool toneMappingUnavailable = false;
};

// The moving picture encoded to H.264 (cover art beside it copied as it is), and the
// data streams copied.
PictureEncoding picture_encoding(const EngineCapabilities &engine, const OutputSettings &settings,
                                 const StreamChoice &streams, std::optional<double> length)
{
    PictureEncoding picture;
    QStringList &args = picture.args;
    const StreamFacts *video = streams.video;
    const bool hdr = video && is_hdr(*video);
    const bool toneMap = hdr && engine.toneMapping;
    picture.toneMappingUnavailable = hdr && !engine.toneMapping;
    const FilterChain chain = filter_chain(settings, video, toneMap, length, still_beside_sound(streams, length));
    args << chain.outputOptions;
    // Only the width limit decides the rate class, never the source's own size.
    const int limit = settings.width != 0 ? settings.width : 1920;
    const VideoEncoding encoding = video_encoding(engine.encoder.name, limit >= 1920, source_rate_in_h264(video),
                                                  video ? output_pixel_rate(*video, settings) : 0);
    picture.expectedRate = video ? encoding.expectedRate : 0;
    // Beside a moving picture, cover art is the second picture stream, copied as it is:
    // the picture's filters and frame rate are named for the first alone.
    const QString first = video && streams.cover ? u":v:0"_s : QString();
    if (video || !streams.mapped) {
        if (!chain.filters.isEmpty())
            args << (first.isEmpty() ? u"-vf"_s : u"-filter"_s + first) << chain.filters.join(u',');
        if (settings.fps != 0 && !chain.dropsFrames)
            args << u"-r"_s + first << QString::number(settings.fps);
        args << encoding.args;
        if (streams.cover)
            args << u"-c:v:1"_s << u"copy"_s;
        // For the encoder only: the MP4 muxer would take it as leave to write the
        // source's Dolby Vision record into an H.264 file.
        if (engine.encoder.strict)
            args << u"-strict:v"_s << u"-2"_s;
        args << u"-pix_fmt"_s << u"yuv420p"_s;
        if (toneMap)
            args << u"-color_primaries"_s << u"bt709"_s << u"-color_trc"_s << u"bt709"_s << u"-colorspace"_s
                 << u"bt709"_s;
    } else if (streams.cover) {
        args << u"-c:v"_s << u"copy"_s;
    }
    if (!streams.data.isEmpty())
        args << u"-c:d"_s << u"copy"_s;
    return picture;
}

struct SoundEncoding
{
    QStringList args;
    qint64 rates = 0; // bits per second of all the sounds kept
};

// Every sound kept encoded to AAC, at a rate fitted to each.
SoundEncoding sound_encoding(const StreamChoice &streams)
{
    SoundEncoding sound;
    QStringList &args = sound.args;
    for (qsizetype i = 0; i < streams.audio.size(); ++i)
        args << audio_layout_filter(i, *streams.audio[i]);
    args << u"-c:a"_s << u"aac"_s;
    if (streams.audio.size() <= 1) {
        const qint64 rate = audio_rate(streams.audio.value(0));
        args << u"-b:a"_s << kbits(rate);
        sound.rates = streams.audio.isEmpty() ? 0 : rate;
    } else {
        for (qsizetype i = 0; i < streams.audio.size(); ++i) {
            const qint64 rate = audio_rate(streams.audio[i]);
            args << u"-b:a:%1"_s.arg(i) << kbits(rate);
            sound.rates += rate;
        }
    }
    return sound;
}

} // namespace

QString build_vf(int limit, bool longEdge)
{
    if (limit == 0)
        return {};
    // The long edge of either orientation, each side kept even.
    if (longEdge)
        return u"scale=w='if(gte(iw,ih),min(%1,trunc(iw/2)*2),-2)':h='if(gte(iw,ih),-2,min(%1,trunc(ih/2)*2))',"
               u"setsar=1"_s.arg(limit);
    const int width = limit;
    // force_divisible_by keeps the width even after force_original_aspect_ratio has
    // adjusted it: without it, 16:9 sources under 854 come out 853 wide and the H.264
    // encoder refuses the odd size with yuv420p.
    return u"scale='min(%1,iw)':'-2':force_original_aspect_ratio=decrease:force_divisible_by=2,setsar=1"_s.arg(width);
}

Result<TranscodeCommand> build_transcode_command(const EngineCapabilities &engine, const OutputSettings &settings,
                                                 const SourceFacts &source, const QString &src,
                                                 const FormatFacts &format, std::optional<double> length)
{
    if (!engine.encoder.found())
        return Failure{EngineText::EngineMissing};

    TranscodeCommand command;
    QStringList &args = command.args;
    args << u"-y"_s;
    // Copied as they are, packets without a timestamp (B-frames in a program stream, an
    // old AVI or MXF) are refused by Matroska's muxer, and an MP4 or MOV shows them in the
    // order they are stored, each reordered frame out of its place; an encoder gives its
    // own. Packets with their timestamps keep them.
    if (settings.streamCopy)
        args << u"-fflags"_s << u"+genpts"_s;
    args << u"-i"_s << src;
    const StreamChoice streams = choose_streams(source, settings);
    describe_output(command, streams);
    if (streams.mapped)
        args << map_arguments(streams);
    if (settings.streamCopy) {
        args << copy_arguments(streams, settings.container);
    } else {
        const PictureEncoding picture = picture_encoding(engine, settings, streams, length);
        if (still_beside_sound(streams, length))
            command.videoDuration = length;
        const SoundEncoding sound = sound_encoding(streams);
        args << picture.args << sound.args;
        command.toneMappingUnavailable = picture.toneMappingUnavailable;
        if (!source.isEmpty())
            command.expectedBitRate = picture.expectedRate + sound.rates;
    }
    const ContainerTraits &container = settings.container;
    args << subtitle_codecs(streams, container, settings.streamCopy) << track_metadata(streams, container);
    args << keep_format_metadata(format, container);
    args << u"-movflags"_s
         << (container.quickTime && format.quickTimeKeys ? u"+faststart+use_metadata_tags"_s : u"+faststart"_s)
         << u"-f"_s << container.muxer;
    return command;
}
