#include "presets.h"

using namespace Qt::StringLiterals;

const QString ENGINE_MISSING_MESSAGE = u"未找到可用的 FFmpeg 引擎（ffmpeg.exe 缺失）"_s;

namespace {

const Preset PRESETS[] = {
    {u"短视频平台通用"_s, u"mp4"_s, 1920, 30},
    {u"高清压缩版"_s, u"mp4"_s, 1280, 25},
    {u"自定义"_s, u"mp4"_s, 0, 0},
};

QString muxer_for(const QString &fmt)
{
    if (fmt == "mkv"_L1)
        return u"matroska"_s;
    if (fmt == "avi"_L1 || fmt == "mov"_L1)
        return fmt;
    return u"mp4"_s;
}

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

} // namespace

const Preset &preset(PresetKey key)
{
    return PRESETS[int(key)];
}

QString preset_key_name(PresetKey key)
{
    switch (key) {
    case PresetKey::Short:
        return u"short"_s;
    case PresetKey::Hd:
        return u"hd"_s;
    case PresetKey::Custom:
        break;
    }
    return u"custom"_s;
}

QString container_key(const PresetChoice &choice)
{
    if (choice.key != PresetKey::Custom)
        return u"mp4"_s;
    return choice.custom ? choice.custom->fmt : CustomOptions().fmt;
}

QString build_vf(int width)
{
    if (width == 0)
        return {};
    // force_divisible_by keeps the width even after force_original_aspect_ratio has
    // adjusted it: without it, 16:9 sources under 854 come out 853 wide and the H.264
    // encoder refuses the odd size with yuv420p.
    return u"scale='min(%1,iw)':'-2':force_original_aspect_ratio=decrease:force_divisible_by=2,setsar=1"_s.arg(width);
}

std::optional<QStringList> build_ffmpeg_args(const QString &src, const QString &dst, const PresetChoice &choice,
                                             QString *error)
{
    return build_ffmpeg_args_with(detect_h264_encoder(), src, dst, choice, error);
}

std::optional<QStringList> build_ffmpeg_args_with(const H264Encoder &encoder, const QString &src, const QString &dst,
                                                  const PresetChoice &choice, QString *error)
{
    if (!encoder.found()) {
        if (error)
            *error = ENGINE_MISSING_MESSAGE;
        return std::nullopt;
    }

    CustomOptions settings;
    if (choice.key == PresetKey::Custom) {
        settings = choice.custom.value_or(CustomOptions());
    } else {
        const Preset &row = preset(choice.key);
        settings.fmt = row.fmt;
        settings.width = row.width;
        settings.fps = row.fps;
    }

    QStringList args{u"-y"_s, u"-i"_s, src};
    if (settings.keep_codec) {
        args << u"-c"_s << u"copy"_s;
    } else {
        if (settings.width != 0)
            args << u"-vf"_s << build_vf(settings.width);
        if (settings.fps != 0)
            args << u"-r"_s << QString::number(settings.fps);
        // Only the width limit decides the rate class, never the source's own size.
        const int limit = settings.width != 0 ? settings.width : 1920;
        args << encoder_options(encoder.name, limit >= 1920);
        if (encoder.strict)
            args << u"-strict"_s << u"-2"_s;
        args << u"-pix_fmt"_s << u"yuv420p"_s << u"-c:a"_s << u"aac"_s << u"-b:a"_s << u"192k"_s;
    }
    args << u"-movflags"_s << u"+faststart"_s << u"-f"_s << muxer_for(settings.fmt) << dst;
    return args;
}
