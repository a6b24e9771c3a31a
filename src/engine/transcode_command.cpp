#include "transcode_command.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QStringList encoder_options(const QString &encoder, bool highClass)
{
    if (encoder == "libopenh264"_L1) {
        const QString rate = highClass ? u"5000k"_s : u"2500k"_s;
        const QString buffer = highClass ? u"10000k"_s : u"5000k"_s;
        return {u"-c:v"_s, encoder, u"-b:v"_s, rate, u"-maxrate"_s, rate, u"-bufsize"_s, buffer};
    }
    if (encoder == "h264_mf"_L1)
        return {u"-c:v"_s, encoder, u"-b:v"_s, highClass ? u"5000k"_s : u"2500k"_s};
    return {u"-c:v"_s, u"h264"_s, u"-crf"_s, highClass ? u"23"_s : u"26"_s};
}

bool is_video_candidate(const StreamFacts &stream)
{
    return stream.type == StreamFacts::Type::Video && !stream.attachedPicture;
}

// Among several video streams (a motion photo holds a video and a still), the one with
// the most frames, then the longest, then the first.
const StreamFacts *chosen_video(const SourceFacts &source, bool *several)
{
    const StreamFacts *best = nullptr;
    int count = 0;
    for (const StreamFacts &stream : source) {
        if (!is_video_candidate(stream))
            continue;
        ++count;
        if (!best) {
            best = &stream;
            continue;
        }
        const qint64 frames = stream.frames.value_or(0);
        const qint64 bestFrames = best->frames.value_or(0);
        if (frames > bestFrames
            || (frames == bestFrames && stream.duration.value_or(0) > best->duration.value_or(0)))
            best = &stream;
    }
    *several = count > 1;
    return best;
}

// The audio stream ffmpeg itself would take: the most channels, then the first.
const StreamFacts *chosen_audio(const SourceFacts &source)
{
    const StreamFacts *best = nullptr;
    for (const StreamFacts &stream : source) {
        if (stream.type == StreamFacts::Type::Audio && (!best || stream.channels > best->channels))
            best = &stream;
    }
    return best;
}

bool is_hdr(const StreamFacts &stream)
{
    return stream.colorTransfer == "smpte2084"_L1 || stream.colorTransfer == "arib-std-b67"_L1;
}

bool is_interlaced(const StreamFacts &stream)
{
    static const QStringList orders{u"tt"_s, u"bb"_s, u"tb"_s, u"bt"_s};
    return orders.contains(stream.fieldOrder);
}

// HDR to SDR: to linear light, tone-mapped with hable keeping the colours' saturation,
// then BT.709 in TV range, 8 bits.
const QString ToneMapFilter = u"zscale=t=linear:npl=100,format=gbrpf32le,zscale=p=bt709,"
                              u"tonemap=tonemap=hable:desat=0,zscale=t=bt709:m=bt709:r=tv,format=yuv420p"_s;
// One output frame per input frame, so that "-r" keeps its pattern; only frames flagged
// interlaced are touched.
const QString DeinterlaceFilter = u"bwdif=mode=send_frame:parity=auto:deint=interlaced"_s;

} // namespace

QString build_vf(int width)
{
    if (width == 0)
        return {};
    // force_divisible_by keeps the width even after force_original_aspect_ratio has
    // adjusted it: without it, 16:9 sources under 854 come out 853 wide and the H.264
    // encoder refuses the odd size with yuv420p.
    return u"scale='min(%1,iw)':'-2':force_original_aspect_ratio=decrease:force_divisible_by=2,setsar=1"_s.arg(width);
}

std::optional<TranscodeCommand> build_transcode_command(const EngineCapabilities &engine,
                                                        const OutputSettings &settings, const SourceFacts &source,
                                                        const QString &src, const QString &dst, QString *error)
{
    if (!engine.encoder.found()) {
        if (error)
            *error = ENGINE_MISSING_MESSAGE;
        return std::nullopt;
    }

    TranscodeCommand command;
    QStringList &args = command.args;
    args << u"-y"_s << u"-i"_s << src;
    if (settings.streamCopy) {
        args << u"-c"_s << u"copy"_s;
    } else {
        bool severalVideos = false;
        const StreamFacts *video = chosen_video(source, &severalVideos);
        if (severalVideos) {
            args << u"-map"_s << u"0:%1"_s.arg(video->index);
            if (const StreamFacts *audio = chosen_audio(source))
                args << u"-map"_s << u"0:%1"_s.arg(audio->index);
        }
        const bool hdr = video && is_hdr(*video);
        const bool toneMap = hdr && engine.toneMapping;
        command.toneMappingUnavailable = hdr && !engine.toneMapping;

        QStringList filters;
        if (video && is_interlaced(*video))
            filters << DeinterlaceFilter;
        if (settings.width != 0)
            filters << build_vf(settings.width);
        if (toneMap)
            filters << ToneMapFilter;
        if (!filters.isEmpty())
            args << u"-vf"_s << filters.join(u',');
        if (settings.fps != 0)
            args << u"-r"_s << QString::number(settings.fps);
        // Only the width limit decides the rate class, never the source's own size.
        const int limit = settings.width != 0 ? settings.width : 1920;
        args << encoder_options(engine.encoder.name, limit >= 1920);
        // For the encoder only: the MP4 muxer would take it as leave to write the
        // source's Dolby Vision record into an H.264 file.
        if (engine.encoder.strict)
            args << u"-strict:v"_s << u"-2"_s;
        args << u"-pix_fmt"_s << u"yuv420p"_s;
        if (toneMap)
            args << u"-color_primaries"_s << u"bt709"_s << u"-color_trc"_s << u"bt709"_s << u"-colorspace"_s
                 << u"bt709"_s;
        args << u"-c:a"_s << u"aac"_s << u"-b:a"_s << u"192k"_s;
    }
    args << u"-movflags"_s << u"+faststart"_s << u"-f"_s << settings.muxer << dst;
    return command;
}
