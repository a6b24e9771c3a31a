/*
 * Turns ffprobe's JSON report, or the text ffmpeg prints about its input, into a ProbeResult. For
 * a report, each stream is read by itself first, with a measured packet rate filling in where its
 * own is absent; then the file's overall rate is shared out among the streams still without one,
 * which needs the complete list. The facts of the format come last, since the kind of still
 * picture depends on the streams. What the parser reads has to be among the entries that
 * probe_report_arguments asks for.
 */
#include "media/probe.h"

#include "media/containers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

std::optional<double> seconds_from(const QJsonValue &value)
{
    bool ok = value.isDouble();
    double seconds = value.toDouble();
    if (value.isString())
        seconds = value.toString().trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(seconds))
        return std::nullopt;
    return seconds;
}

// ffprobe says "unknown" where a stream leaves a colour property unsaid.
QString known_value(const QJsonValue &value)
{
    const QString text = value.toString();
    return text == "unknown"_L1 ? QString() : text;
}

// Zero, which toInt also gives for a missing value, becomes unknown.
std::optional<int> positive_dimension(const QJsonValue &value)
{
    const int pixels = value.toInt();
    return pixels != 0 ? std::optional<int>(pixels) : std::nullopt;
}

// A missing key is no failure here: Qt's conversions turn it into an empty string, zero or an
// empty object, which mostly match the defaults of StreamFacts.
StreamFacts stream_facts(const QJsonObject &stream)
{
    StreamFacts facts;
    facts.index = stream.value("index"_L1).toInt();
    const QString type = stream.value("codec_type"_L1).toString();
    facts.type = type == "video"_L1      ? StreamFacts::Type::Video
                 : type == "audio"_L1    ? StreamFacts::Type::Audio
                 : type == "subtitle"_L1   ? StreamFacts::Type::Subtitle
                 : type == "data"_L1       ? StreamFacts::Type::Data
                 : type == "attachment"_L1 ? StreamFacts::Type::Attachment
                                           : StreamFacts::Type::Other;
    facts.colorTransfer = known_value(stream.value("color_transfer"_L1));
    facts.colorPrimaries = known_value(stream.value("color_primaries"_L1));
    facts.colorMatrix = known_value(stream.value("color_space"_L1));
    facts.fieldOrder = stream.value("field_order"_L1).toString();
    const QJsonObject disposition = stream.value("disposition"_L1).toObject();
    facts.attachedPicture = disposition.value("attached_pic"_L1).toInt() != 0;
    facts.isDefault = disposition.value("default"_L1).toInt() != 0;
    bool ok = false;
    // ffprobe writes this count as a string, so it is parsed from text; a missing one fails to
    // parse and leaves the count unknown.
    const qint64 frames = stream.value("nb_frames"_L1).toString().toLongLong(&ok);
    if (ok)
        facts.frames = frames;
    const QJsonObject tags = stream.value("tags"_L1).toObject();
    if (stream.contains("duration"_L1))
        facts.duration = seconds_from(stream.value("duration"_L1));
    // Matroska states a stream's length only among its tags.
    for (const QJsonValue &length : {tags.value("DURATION"_L1), tags.value("DURATION-eng"_L1)}) {
        // The stream's own duration wins, then the first tag that parses: "00:01:30.500" gives
        // 90.5 seconds.
        if (!facts.duration && length.isString())
            facts.duration = clock_seconds(length.toString());
    }
    facts.channels = stream.value("channels"_L1).toInt();
    facts.channelLayout = stream.value("channel_layout"_L1).toString();
    facts.codec = stream.value("codec_name"_L1).toString();
    facts.codecTag = stream.value("codec_tag_string"_L1).toString();
    facts.title = tags.value("title"_L1).toString();
    facts.language = tags.value("language"_L1).toString();
    // mkvmerge states a Matroska stream's rate only among its statistics tags.
    for (const QJsonValue &rateText : {stream.value("bit_rate"_L1), tags.value("BPS"_L1), tags.value("BPS-eng"_L1)}) {
        const qint64 rate = rateText.toString().toLongLong(&ok);
        // A rate of zero says nothing, so the next source gets its turn.
        if (ok && rate > 0) {
            facts.bitRate = rate;
            break;
        }
    }
    facts.width = stream.value("width"_L1).toInt();
    facts.height = stream.value("height"_L1).toInt();
    int rotation = 0;
    for (const QJsonValue &sideData : stream.value("side_data_list"_L1).toArray()) {
        if (sideData.toObject().contains("rotation"_L1))
            rotation = sideData.toObject().value("rotation"_L1).toInt();
    }
    // The "rotate" tag is asked only when the side data gives no turn.
    if (rotation == 0)
        rotation = tags.value("rotate"_L1).toString().toInt();
    // The remainder keeps the sign of a negative angle, so both tests compare with zero: -90 sets
    // both flags, 180 only the second, 360 neither.
    facts.quarterTurned = rotation % 180 != 0;
    facts.turned = rotation % 360 != 0;
    const QStringList aspect = stream.value("sample_aspect_ratio"_L1).toString().split(u':');
    // A ratio such as "0:1" fails this test and leaves the aspect at 0, which means unknown.
    if (aspect.size() == 2 && aspect.at(0).toDouble() > 0 && aspect.at(1).toDouble() > 0)
        facts.sampleAspect = aspect.at(0).toDouble() / aspect.at(1).toDouble();
    const QStringList frameRate = stream.value("avg_frame_rate"_L1).toString().split(u'/');
    // The rate is a fraction, "30000/1001" for about 29.97. The test of the denominator keeps
    // "0/0" from being divided.
    if (frameRate.size() == 2 && frameRate.at(1).toDouble() > 0)
        facts.frameRate = frameRate.at(0).toDouble() / frameRate.at(1).toDouble();
    return facts;
}

// What the container's tags say of the file as a whole that its output keeps.
FormatFacts format_facts(const QJsonObject &tags)
{
    FormatFacts facts;
    facts.creationTime = tags.value("creation_time"_L1).toString();
    const QStringList keys = tags.keys();
    facts.quickTimeKeys = std::any_of(keys.cbegin(), keys.cend(),
                                      [](const QString &key) { return key.startsWith("com.apple.quicktime."_L1); });
    return facts;
}

// The file's bits per second: as the report gives it, else from its size and duration.
std::optional<qint64> file_rate(const QJsonObject &format, std::optional<double> duration)
{
    bool ok = false;
    const qint64 rate = format.value("bit_rate"_L1).toString().toLongLong(&ok);
    if (ok && rate > 0)
        return rate;
    const qint64 size = format.value("size"_L1).toString().toLongLong(&ok);
    // Bytes become bits: 10,000,000 bytes over 80 seconds give 1,000,000 bits per second.
    if (ok && size > 0 && duration && *duration > 0)
        return qint64(double(size) * 8 / *duration);
    return std::nullopt;
}

// What an audio stream of unknown rate is taken to spend when the rest goes to its
// video: the least the command would give it, so the video's share stays an upper bound
// for all but the thinnest sound.
qint64 assumed_audio_rate(const StreamFacts &audio)
{
    return audio_rate_floor(audio.channels);
}

// Works in two passes, because a stream's share depends on how many others are unknown. In a file
// of 5,000,000 bits per second with one sound stated at 128,000, a lone unknown video gets
// 4,872,000. If two stereo sounds are unknown beside the video, each is assumed at its floor and
// their sum is taken off the video's share; the sounds themselves stay unknown. Several unknown
// videos each get the whole remainder, not a part of it, so the figure is an upper bound.
void derive_unknown_rates(SourceFacts &streams, std::optional<qint64> fileRate)
{
    if (!fileRate)
        return;
    qint64 known = 0;
    qint64 assumed = 0;
    int unknown = 0;
    for (const StreamFacts &stream : streams) {
        if (!carries_rate(stream))
            continue;
        if (stream.bitRate) {
            known += *stream.bitRate;
        } else {
            ++unknown;
            if (stream.type == StreamFacts::Type::Audio)
                assumed += assumed_audio_rate(stream);
        }
    }
    // Stated rates can add up to more than the file's; the remainder then stops at zero and no
    // stream is given a rate.
    const qint64 remainder = std::max<qint64>(*fileRate - known, 0);
    for (StreamFacts &stream : streams) {
        if (!carries_rate(stream) || stream.bitRate || remainder == 0)
            continue;
        // A lone unknown stream takes the remainder whether it is video or audio, with no assumed
        // rate taken off.
        if (unknown == 1)
            stream.bitRate = remainder;
        else if (stream.type == StreamFacts::Type::Video && remainder > assumed)
            stream.bitRate = remainder - assumed;
    }
}

} // namespace

qsizetype count_streams(const SourceFacts &streams, StreamFacts::Type type)
{
    return std::count_if(streams.cbegin(), streams.cend(), [type](const StreamFacts &stream) {
        return stream.type == type && !stream.attachedPicture;
    });
}

std::optional<double> clock_seconds(const QString &text)
{
    // Hours may have any number of digits, minutes and seconds have two. "01:02:03.5" gives 3600 +
    // 120 + 3.5 = 3723.5 seconds.
    static const QRegularExpression clock(u"^(\\d+):(\\d{2}):(\\d{2}(?:\\.\\d+)?)$"_s);
    const QRegularExpressionMatch m = clock.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1).toDouble() * 3600 + m.captured(2).toDouble() * 60 + m.captured(3).toDouble();
}

// Cover art is left out because it would otherwise count as an unknown video in
// derive_unknown_rates and claim a share of the file's rate.
bool carries_rate(const StreamFacts &stream)
{
    return (stream.type == StreamFacts::Type::Video && !stream.attachedPicture)
           || stream.type == StreamFacts::Type::Audio;
}

// Asked of a parsed result, this no longer counts a sound whose rate was measured or derived from
// the file's.
bool lacks_audio_rate(const ProbeResult &result)
{
    return std::any_of(result.streams.cbegin(), result.streams.cend(), [](const StreamFacts &stream) {
        return stream.type == StreamFacts::Type::Audio && !stream.bitRate;
    });
}

// ffprobe prints only the entries named here. A field that stream_facts starts to read must be
// added to this list too, or it will read as missing without any error. The format's tags are
// asked for whole, since format_facts looks through their keys by prefix.
QStringList probe_report_arguments(const QString &path)
{
    return {u"-v"_s, u"error"_s, u"-show_entries"_s,
            u"format=format_name,duration,size,bit_rate:format_tags:stream=index,codec_name,codec_tag_string,codec_type,width,height,sample_aspect_ratio,avg_frame_rate,"
            u"bit_rate,color_transfer,color_primaries,color_space,field_order,nb_frames,duration,channels,channel_layout:"
            u"stream_disposition=default,attached_pic:stream_side_data=rotation:"
            u"stream_tags=rotate,BPS,BPS-eng,DURATION,DURATION-eng,title,language"_s,
            u"-of"_s, u"json"_s, path};
}

std::optional<ProbeResult> parse_probe_report(const QByteArray &json, const QHash<int, qint64> &measuredRates)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    // Text that is not valid JSON gives a null document, which is no object either.
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject report = document.object();
    const QJsonValue format = report.value("format"_L1);
    const QJsonValue streams = report.value("streams"_L1);
    // A missing section is accepted and read as empty; one of the wrong kind rejects the report.
    if ((!format.isUndefined() && !format.isObject()) || (!streams.isUndefined() && !streams.isArray()))
        return std::nullopt;

    ProbeResult result;
    const QJsonValue duration = format.toObject().value("duration"_L1);
    if (duration.isDouble() || (duration.isString() && !duration.toString().isEmpty()))
        result.duration = seconds_from(duration);

    bool sized = false;
    for (const QJsonValue &value : streams.toArray()) {
        if (!value.isObject())
            return std::nullopt;
        const QJsonObject stream = value.toObject();
        StreamFacts facts = stream_facts(stream);
        // The report's own rate comes before the measured one. Filling it in here, before
        // derive_unknown_rates runs, makes it count among the known rates taken off the file's.
        if (!facts.bitRate && carries_rate(facts) && measuredRates.contains(facts.index))
            facts.bitRate = measuredRates.value(facts.index);
        result.streams << facts;
        // The table shows the first video stream's size, whatever it holds.
        if (sized || stream.value("codec_type"_L1).toString() != "video"_L1)
            continue;
        result.width = positive_dimension(stream.value("width"_L1));
        result.height = positive_dimension(stream.value("height"_L1));
        // Set even when the stream gave no usable size, so that a later video stream does not
        // stand in for the first.
        sized = true;
    }
    // Has to wait for the whole list of streams, and for the duration, from which the file's rate
    // may be worked out.
    derive_unknown_rates(result.streams, file_rate(format.toObject(), result.duration));
    // A camcorder's or a broadcast's MPEG stream may turn interlaced midway: what its
    // first pictures say holds for them alone.
    static const QStringList switching{u"mpegts"_s, u"mpeg"_s};
    if (switching.contains(format.toObject().value("format_name"_L1).toString())) {
        for (StreamFacts &stream : result.streams)
            stream.fieldOrder.clear();
    }
    // This replaces the whole of result.format, so the two fields set below must come after it.
    result.format = format_facts(format.toObject().value("tags"_L1).toObject());
    // ffprobe names this demuxer by a list of formats that begins with "mov,mp4", hence the
    // prefix.
    result.format.quickTime = format.toObject().value("format_name"_L1).toString().startsWith("mov,mp4"_L1);
    result.format.stillPicture = still_picture_kind(format.toObject().value("format_name"_L1).toString(), result.streams);
    return result;
}

QString still_picture_kind(const QString &formatName, const SourceFacts &streams)
{
    const auto video = std::find_if(streams.cbegin(), streams.cend(),
                                    [](const StreamFacts &stream) { return stream.type == StreamFacts::Type::Video; });
    // Any sound rules out a still picture, so a song with cover art is not taken for one.
    if (video == streams.cend() || count_streams(streams, StreamFacts::Type::Audio) > 0)
        return {};
    // The names users know; any other image format goes by ffmpeg's name for it.
    static const QHash<QString, QString> known{{u"jpeg"_s, u"JPEG"_s}, {u"mjpeg"_s, u"JPEG"_s},
                                               {u"png"_s, u"PNG"_s},   {u"gif"_s, u"GIF"_s},
                                               {u"webp"_s, u"WebP"_s}, {u"bmp"_s, u"BMP"_s},
                                               {u"tiff"_s, u"TIFF"_s}};
    // A name outside the table is put in capitals, so "psd" becomes "PSD".
    auto named = [](const QString &name) { return known.value(name, name.toUpper()); };
    // Cutting the five characters of "_pipe" leaves the image format: "webp_pipe" becomes "webp",
    // shown as "WebP".
    if (formatName.endsWith("_pipe"_L1))
        return named(formatName.chopped(5));
    // This demuxer's name does not tell the image format, so the codec does. That is why the table
    // holds "mjpeg" as well as "jpeg".
    if (formatName == "image2"_L1)
        return named(video->codec);
    // An animated GIF is a moving picture.
    if (formatName == "gif"_L1 && video->frames && *video->frames <= 1)
        return named(formatName);
    // A GIF with no frame count in the report also ends here, as it is not known to be still.
    return {};
}

ProbeResult parse_input_description(const QString &text)
{
    // The pair "\r\n" stands first so that it counts as one break. A lone "\r" counts too, as
    // ffmpeg rewrites its progress line with it.
    static const QRegularExpression lineBreak(u"\r\n|\r|\n"_s);
    static const QRegularExpression durationLine(u"Duration:\\s*(\\d+):(\\d+):(\\d+\\.\\d+)"_s);
    // At least two digits must stand before the "x", so a codec tag such as "0x31637661" earlier
    // in the line is not taken for a frame size.
    static const QRegularExpression videoLine(u"Video:.*?(\\d{2,5})x(\\d{2,5})"_s);

    ProbeResult result;
    // Each fact is kept from the first line that gives it; later lines, such as one for a second
    // video stream, do not replace it. A duration printed as "N/A" does not match and stays
    // unknown.
    for (const QString &line : text.split(lineBreak)) {
        if (!result.duration) {
            const QRegularExpressionMatch m = durationLine.match(line);
            if (m.hasMatch())
                result.duration = m.captured(1).toDouble() * 3600 + m.captured(2).toDouble() * 60 + m.captured(3).toDouble();
        }
        if (!result.width) {
            const QRegularExpressionMatch m = videoLine.match(line);
            if (m.hasMatch()) {
                result.width = m.captured(1).toInt();
                result.height = m.captured(2).toInt();
            }
        }
    }
    return result;
}
