#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// What a file's command needs to know of one of its streams.
struct StreamFacts
{
    enum class Type { Video, Audio, Subtitle, Data, Attachment, Other };

    int index = 0; // the stream's index in the file
    Type type = Type::Other;
    QString colorTransfer; // e.g. "smpte2084", "arib-std-b67"; empty when unknown
    QString colorPrimaries; // e.g. "bt2020"; empty when unknown
    QString colorMatrix; // ffprobe's color_space, e.g. "bt2020nc"; empty when unknown
    // "progressive", "tt", "bb", "tb", "bt"; empty when unknown, or when the stream lies in
    // an MPEG transport or program stream, which may switch midway
    QString fieldOrder;
    bool attachedPicture = false;
    bool isDefault = false;
    std::optional<qint64> frames;
    std::optional<double> duration; // seconds
    int channels = 0; // audio channels
    QString channelLayout; // ffprobe's name, e.g. "5.1(side)"; empty when unknown
    QString codec; // ffprobe's codec name, e.g. "h264", "hevc", "aac"; empty when unknown to it
    // The container's four-character code, e.g. "av01", "hvc1"; it names a codec that
    // this ffmpeg does not know.
    QString codecTag;
    QString title; // the stream's title tag, e.g. "国语"
    QString language; // the stream's language tag, e.g. "chi", "fra"; empty when untagged
    // Bits per second, as the stream says; for a stream that does not say, derived from
    // the file's size and duration (see parse_probe_report). Unknown when neither can.
    std::optional<qint64> bitRate;
    int width = 0; // as stored, before any rotation
    int height = 0;
    bool quarterTurned = false; // shown rotated by 90 or 270 degrees
    bool turned = false; // shown rotated by any angle: a phone held sideways or upside down
    double sampleAspect = 0; // a pixel's width over its height; 0 when unknown
    double frameRate = 0; // the average, 0 when unknown
    // Seconds of the stream an MP4 or MOV edit list hides before its start, as a phone or
    // an editor trims without encoding again; unknown in other files.
    std::optional<double> hiddenLead = {};
};

// The streams of a file, as far as the probe report told them; empty when only the
// fallback answered, and then nothing is known of them.
using SourceFacts = QList<StreamFacts>;

// What a file says of itself as a whole that its output keeps.
struct FormatFacts
{
    QString creationTime; // the container's creation_time as written; empty when it has none
    // Apple's com.apple.quicktime.* keys: where, on what and with what software it was
    // shot. (Android's location is a tag that every output keeps by itself.)
    bool quickTimeKeys = false;
    QDateTime fileModified; // the file's own modification time, in UTC; invalid when unknown
    // The kind of still picture the file is, whatever its name says, as "JPEG"; empty
    // for anything that moves or sounds.
    QString stillPicture = {};
    bool quickTime = false; // an MP4 or MOV file, whose boxes can be read
};

// What the file list shows of a media file, and what its command needs.
struct ProbeResult
{
    std::optional<double> duration; // seconds
    std::optional<int> width;
    std::optional<int> height;
    qint64 size = 0; // bytes, 0 when unreadable
    SourceFacts streams;
    FormatFacts format;
};

// "01:02:03.5" as seconds, as Matroska's "DURATION" tags give a length; nothing when
// it is not of that form.
std::optional<double> clock_seconds(const QString &text);

// Whether a stream is a moving picture or a sound: what a file's rate is spent on.
bool carries_rate(const StreamFacts &stream);

// How many streams of the type the file holds, attached pictures (cover art) aside.
qsizetype count_streams(const SourceFacts &streams, StreamFacts::Type type);

// The arguments of the probe report, without the program.
QStringList probe_report_arguments(const QString &path);

// Reads ffprobe's JSON report; nothing when it is not a report of the expected shape.
// The size and the file's modification time are left unknown. A stream's rate is the
// one the report gives (Matroska's statistics tags count), else the one measured from
// its packets, by stream index. A video or audio stream whose rate is still unknown
// gets the file's rate less the rates known of the others when it is the only one
// unknown. Otherwise each such video stream gets that remainder less 64 kbit/s per
// channel pair of each such audio stream, and audio stays unknown.
std::optional<ProbeResult> parse_probe_report(const QByteArray &json, const QHash<int, qint64> &measuredRates = {});

// Whether the report leaves the rate of some sound unknown, so that measuring its
// packets would tell it.
bool lacks_audio_rate(const ProbeResult &result);

// The kind of still picture a file of ffprobe's `formatName` with these streams is:
// an image demuxer's ("jpeg_pipe" and its kin, or "image2", named by the codec), or a
// GIF of one frame; never where there is a sound. Empty for anything else.
QString still_picture_kind(const QString &formatName, const SourceFacts &streams);

// Reads the duration and frame size from the text "ffmpeg -i" prints on standard error.
// The size is left at 0, and nothing is known of the streams or the format.
ProbeResult parse_input_description(const QString &text);
