#include "command/frame_command.h"

#include "command/picture_filters.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Not the first frame, which is often black.
constexpr double FrameAt = 0.1;
// How far past the first pick a later one is looked for, and how often.
constexpr int LaterSeconds = 10;

// Luma on a full 8-bit scale: the 90th percentile at or under Dark is a nearly black
// frame; the 10th and the 90th within Flat of each other, a nearly flat one.
constexpr int Dark = 32;
constexpr int Flat = 6;
constexpr int WashedOut = 224;

const QString LowKey = u"lavfi.signalstats.YLOW"_s;
const QString HighKey = u"lavfi.signalstats.YHIGH"_s;

const StreamFacts *picture_of(const SourceFacts &source, bool attached)
{
    const auto it = std::find_if(source.cbegin(), source.cend(), [attached](const StreamFacts &stream) {
        return stream.type == StreamFacts::Type::Video && stream.attachedPicture == attached;
    });
    return it == source.cend() ? nullptr : &*it;
}

QStringList picture_filters(const EngineCapabilities &engine, const StreamFacts &video)
{
    QStringList filters;
    if (may_be_interlaced(video))
        filters << DeinterlaceFilter;
    if (is_anamorphic(video))
        filters << SquarePixelsFilter;
    if (is_hdr(video) && engine.toneMapping)
        filters << tone_map_filter(video);
    return filters;
}

// The frame's size, in full-range 8-bit YUV so that its figures are on one scale
// whatever the source's depth.
QString frame_scale()
{
    return u"scale=%1:%1:force_original_aspect_ratio=decrease:force_divisible_by=2:out_range=full,format=yuv444p"_s
        .arg(FrameEdge);
}

QString seek_to(double duration)
{
    return QString::number(duration * FrameAt, 'f', 3);
}

// RGB for PNG, which Qt reads without an image plugin.
QStringList png_to_standard_output(const QString &src, int stream, const QStringList &filters)
{
    return {u"-i"_s, src, u"-map"_s, u"0:%1"_s.arg(stream), u"-frames:v"_s, u"1"_s, u"-vf"_s,
            (filters + QStringList{u"format=rgb24"_s}).join(u','), u"-c:v"_s, u"png"_s, u"-f"_s, u"image2pipe"_s,
            u"-"_s};
}

const QStringList Quiet{u"-hide_banner"_s, u"-nostdin"_s, u"-v"_s, u"error"_s};

// The first value of `key` in the figures written by metadata=print.
std::optional<int> first_value(const QByteArray &figures, const QString &key)
{
    const QByteArray needle = key.toLatin1() + '=';
    const qsizetype at = figures.indexOf(needle);
    if (at < 0)
        return std::nullopt;
    const qsizetype from = at + needle.size();
    const qsizetype end = figures.indexOf('\n', from);
    bool ok = false;
    const double value = figures.mid(from, end < 0 ? -1 : end - from).trimmed().toDouble(&ok);
    return ok ? std::optional<int>(int(value)) : std::nullopt;
}

} // namespace

QStringList frame_arguments(const EngineCapabilities &engine, const SourceFacts &source,
                            std::optional<double> duration, const QString &src)
{
    const StreamFacts *video = picture_of(source, false);
    const StreamFacts *cover = video ? nullptr : picture_of(source, true);
    if (!video && !cover)
        return {};
    QStringList args = Quiet;
    QStringList filters;
    if (video) {
        if (duration && *duration > 0)
            args << u"-noaccurate_seek"_s << u"-ss"_s << seek_to(*duration);
        filters = picture_filters(engine, *video);
    }
    filters << frame_scale() << u"signalstats"_s << u"metadata=print:file='pipe\\:2'"_s;
    return args + png_to_standard_output(src, (video ? *video : *cover).index, filters);
}

QStringList later_frame_arguments(const EngineCapabilities &engine, const SourceFacts &source,
                                  std::optional<double> duration, const QString &src)
{
    const StreamFacts *video = picture_of(source, false);
    if (!video)
        return {};
    QStringList args = Quiet;
    if (duration && *duration > 0)
        args << u"-noaccurate_seek"_s << u"-ss"_s << seek_to(*duration);
    args << u"-t"_s << QString::number(LaterSeconds);
    QStringList filters = picture_filters(engine, *video);
    filters << u"fps=1"_s << frame_scale() << u"signalstats"_s
            << u"metadata=select:key=%1:value=%2:function=greater"_s.arg(HighKey).arg(Dark)
            << u"metadata=select:key=%1:value=%2:function=less"_s.arg(LowKey).arg(WashedOut);
    return args + png_to_standard_output(src, video->index, filters);
}

bool frame_shows_little(const QByteArray &standardError)
{
    const std::optional<int> low = first_value(standardError, LowKey);
    const std::optional<int> high = first_value(standardError, HighKey);
    if (!low || !high)
        return false;
    return *high <= Dark || *high - *low <= Flat;
}
