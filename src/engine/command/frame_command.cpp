#include "command/frame_command.h"

#include "command/picture_filters.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Not the first frame, which is often black.
constexpr double FrameAt = 0.1;

const StreamFacts *picture_of(const SourceFacts &source, bool attached)
{
    const auto it = std::find_if(source.cbegin(), source.cend(), [attached](const StreamFacts &stream) {
        return stream.type == StreamFacts::Type::Video && stream.attachedPicture == attached;
    });
    return it == source.cend() ? nullptr : &*it;
}

} // namespace

QStringList frame_arguments(const EngineCapabilities &engine, const SourceFacts &source,
                            std::optional<double> duration, const QString &src)
{
    const StreamFacts *video = picture_of(source, false);
    const StreamFacts *cover = video ? nullptr : picture_of(source, true);
    if (!video && !cover)
        return {};
    QStringList args{u"-hide_banner"_s, u"-nostdin"_s, u"-v"_s, u"error"_s};
    QStringList filters;
    if (video) {
        if (duration && *duration > 0)
            args << u"-noaccurate_seek"_s << u"-ss"_s << QString::number(*duration * FrameAt, 'f', 3);
        if (may_be_interlaced(*video))
            filters << DeinterlaceFilter;
        if (is_anamorphic(*video))
            filters << SquarePixelsFilter;
        if (is_hdr(*video) && engine.toneMapping)
            filters << tone_map_filter(*video);
    }
    // RGB for PNG, which Qt reads without an image plugin; the scaler converts the range.
    filters << u"scale=%1:%1:force_original_aspect_ratio=decrease:force_divisible_by=2:out_range=full,format=rgb24"_s
                   .arg(FrameEdge);
    const StreamFacts &picture = video ? *video : *cover;
    args << u"-i"_s << src << u"-map"_s << u"0:%1"_s.arg(picture.index) << u"-frames:v"_s << u"1"_s << u"-vf"_s
         << filters.join(u',') << u"-c:v"_s << u"png"_s << u"-f"_s << u"image2pipe"_s << u"-"_s;
    return args;
}
