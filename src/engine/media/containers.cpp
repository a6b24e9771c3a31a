#include "media/containers.h"

#include <QHash>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 AudioRatePerChannelPair = 64000;
// 2040-02-06T06:28:15Z: the last second an unsigned 32-bit count from 1904 reaches.
constexpr qint64 QuickTimeLastSecond = 0xFFFFFFFFLL - 2082844800LL;

// The cover art formats the MP4 muxer writes into its cover box.
const QStringList CoverCodecs{u"mjpeg"_s, u"png"_s, u"bmp"_s};

const ContainerTraits Mp4{
    u"mp4"_s, u"mp4"_s, true, ContainerTraits::TextSubtitles::AsMovText, false, true, true, true,
    {u"h264"_s, u"hevc"_s, u"mpeg4"_s, u"mpeg2video"_s, u"mpeg1video"_s, u"mjpeg"_s, u"png"_s, u"av1"_s, u"vp9"_s,
     u"aac"_s, u"ac3"_s, u"eac3"_s, u"dts"_s, u"mp2"_s, u"mp3"_s, u"opus"_s, u"vorbis"_s, u"alac"_s}};
const ContainerTraits Mov{u"mov"_s, u"mov"_s, true, ContainerTraits::TextSubtitles::AsMovText, false, false, false,
                          false,
                          {u"vp8"_s, u"vp9"_s, u"av1"_s, u"opus"_s, u"flac"_s, u"truehd"_s, u"adpcm_ms"_s,
                           u"adpcm_ima_wav"_s, u"amr_nb"_s, u"amr_wb"_s,
                           // Written under a code no reader knows.
                           u"wmav1"_s, u"wmav2"_s, u"wmapro"_s, u"wmavoice"_s, u"wmalossless"_s}};
const ContainerTraits Mkv{u"mkv"_s, u"matroska"_s, false, ContainerTraits::TextSubtitles::AsTheyAre, true, false,
                          false, false,
                          {u"rv10"_s, u"rv20"_s, u"cook"_s, u"atrac3"_s, u"ra_288"_s, u"sipr"_s}};
const ContainerTraits Avi{u"avi"_s, u"avi"_s, false, ContainerTraits::TextSubtitles::None, false, false, false, false,
                          // FLAC is written, but does not decode back whole.
                          {u"opus"_s, u"pcm_s16be"_s, u"alac"_s, u"truehd"_s, u"flac"_s}};

const QStringList PictureSubtitleCodecs{u"hdmv_pgs_subtitle"_s, u"dvd_subtitle"_s, u"dvb_subtitle"_s};
const QStringList TextSubtitleCodecs{u"subrip"_s, u"ass"_s, u"ssa"_s, u"webvtt"_s, u"mov_text"_s, u"text"_s};

} // namespace

bool ContainerTraits::holds_as_is(const QString &codec) const
{
    if (codec.isEmpty())
        return false;
    return onlyListed == listedCodecs.contains(codec);
}

bool ContainerTraits::holds_cover(const QString &codec) const
{
    return keepsCover && CoverCodecs.contains(codec);
}

bool ContainerTraits::holds_attachments() const
{
    return is_matroska();
}

bool ContainerTraits::is_matroska() const
{
    return muxer == "matroska"_L1;
}

bool ContainerTraits::holds_turn() const
{
    return quickTime;
}

bool ContainerTraits::holds_trim() const
{
    return quickTime;
}

QString ContainerTraits::start_code_filter(const QString &codec) const
{
    if (muxer != "avi"_L1)
        return {};
    if (codec == "h264"_L1)
        return u"h264_mp4toannexb"_s;
    if (codec == "hevc"_L1)
        return u"hevc_mp4toannexb"_s;
    return {};
}

bool ContainerTraits::holds_data(const QString &codecTag) const
{
    return quickTime && codecTag == "gpmd"_L1;
}

bool ContainerTraits::holds_picture_subtitle(const QString &codec) const
{
    return pictureSubtitles && PictureSubtitleCodecs.contains(codec);
}

QString ContainerTraits::text_subtitle_codec(const QString &codec) const
{
    if (!TextSubtitleCodecs.contains(codec))
        return {};
    switch (textSubtitles) {
    case TextSubtitles::None:
        return {};
    case TextSubtitles::AsMovText:
        return u"mov_text"_s;
    case TextSubtitles::AsTheyAre:
        break;
    }
    // Matroska takes MP4's own text as SubRip.
    return codec == "mov_text"_L1 ? u"srt"_s : codec;
}

bool ContainerTraits::holds_date(const QDateTime &date) const
{
    if (!quickTime)
        return true;
    // Seconds since 1904 in 32 bits, of which ffmpeg takes 0 for "no date" and reads a
    // time before 1970 as one after it.
    const qint64 seconds = date.toSecsSinceEpoch();
    return seconds > 0 && seconds <= QuickTimeLastSecond;
}

QString ContainerTraits::language_code(const QString &language) const
{
    // MOV keeps a language only as the number of Apple's old table, which has one of
    // the bibliographic and terminologic ISO 639-2 codes of each language, mostly the
    // former; the muxer drops the other silently.
    static const QHash<QString, QString> MovCodes{
        {u"sqi"_s, u"alb"_s}, {u"hye"_s, u"arm"_s}, {u"eus"_s, u"baq"_s}, {u"mya"_s, u"bur"_s}, {u"zho"_s, u"chi"_s},
        {u"cze"_s, u"ces"_s}, {u"nld"_s, u"dut"_s}, {u"fre"_s, u"fra"_s}, {u"kat"_s, u"geo"_s}, {u"deu"_s, u"ger"_s},
        {u"ell"_s, u"gre"_s}, {u"isl"_s, u"ice"_s}, {u"mkd"_s, u"mac"_s}, {u"msa"_s, u"may"_s}, {u"fas"_s, u"per"_s},
        {u"rum"_s, u"ron"_s}, {u"slo"_s, u"slk"_s}, {u"bod"_s, u"tib"_s}, {u"cym"_s, u"wel"_s},
    };
    return muxer == "mov"_L1 ? MovCodes.value(language) : QString();
}

const ContainerTraits &container_traits(Container container)
{
    switch (container) {
    case Container::Mov:
        return Mov;
    case Container::Mkv:
        return Mkv;
    case Container::Avi:
        return Avi;
    case Container::Mp4:
        break;
    }
    return Mp4;
}

qint64 audio_rate_floor(int channels)
{
    return AudioRatePerChannelPair * std::max(1, (channels + 1) / 2);
}
