#include "media/stated_length.h"

#include <QList>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Longer than a slide show or a screen recording leaves a stream silent; a clock set
// anew lands minutes or days away.
constexpr double JumpAhead = 30.0;
constexpr double JumpBack = 1.0;
// Bits a second: less than a still picture repeated once a second costs.
constexpr qint64 StarvedPicture = 100;
// A moving picture stated to last less than this many of its frames.
constexpr double FewestFrames = 2;

std::optional<double> field(const QByteArray &line, const QByteArray &key)
{
    const QByteArray needle = key + '=';
    for (const QByteArray &part : line.split('|')) {
        if (part.startsWith(needle)) {
            bool ok = false;
            const double value = part.mid(needle.size()).trimmed().toDouble(&ok);
            return ok ? std::optional<double>(value) : std::nullopt;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<double> length_the_size_holds(const ProbeResult &source)
{
    if (!source.duration || *source.duration <= 0)
        return source.duration;
    double claimedBits = 0;
    for (const StreamFacts &stream : source.streams) {
        if (!carries_rate(stream) || !stream.bitRate)
            continue;
        const double seconds = stream.duration && *stream.duration > 0 ? std::min(*stream.duration, *source.duration)
                                                                       : *source.duration;
        claimedBits += double(*stream.bitRate) * seconds;
    }
    const double heldBits = double(source.size) * 8;
    if (claimedBits <= 0 || heldBits <= 0 || heldBits >= claimedBits)
        return source.duration;
    return *source.duration * heldBits / claimedBits;
}

bool stated_length_doubtful(const ProbeResult &source)
{
    if (!source.duration)
        return false;
    // A picture that spends next to nothing over the length: the rate was reckoned from
    // that length, so the size holds it by construction.
    const bool starved = std::any_of(source.streams.cbegin(), source.streams.cend(), [](const StreamFacts &stream) {
        return stream.type == StreamFacts::Type::Video && !stream.attachedPicture && stream.bitRate
               && *stream.bitRate < StarvedPicture;
    });
    // A length guessed from a rate, or from the one timestamp a camera wrote, can be
    // shorter than a frame.
    const bool fleeting = std::any_of(source.streams.cbegin(), source.streams.cend(), [&](const StreamFacts &stream) {
        return stream.type == StreamFacts::Type::Video && !stream.attachedPicture && stream.frameRate > 0
               && *source.duration * stream.frameRate < FewestFrames;
    });
    const std::optional<double> held = length_the_size_holds(source);
    return starved || fleeting || (held && *held * 2 < *source.duration);
}

QStringList timeline_arguments(const QString &path, int streamIndex)
{
    return {u"-v"_s, u"error"_s, u"-select_streams"_s, QString::number(streamIndex), u"-show_entries"_s,
            u"packet=pts_time,dts_time,duration_time"_s, u"-of"_s, u"compact=p=0"_s, path};
}

std::optional<int> timeline_stream(const SourceFacts &streams)
{
    for (const StreamFacts::Type type : {StreamFacts::Type::Video, StreamFacts::Type::Audio}) {
        const auto it = std::find_if(streams.cbegin(), streams.cend(), [type](const StreamFacts &stream) {
            return stream.type == type && !stream.attachedPicture;
        });
        if (it != streams.cend())
            return it->index;
    }
    return std::nullopt;
}

std::optional<Timeline> parse_timeline(const QByteArray &listing)
{
    Timeline timeline;
    int packets = 0;
    double start = 0;
    double last = 0;
    double lastLength = 0;
    for (const QByteArray &line : listing.split('\n')) {
        // Decoding order: the decoding time rises packet by packet where the presentation
        // time of reordered pictures does not.
        std::optional<double> at = field(line, "dts_time");
        if (!at)
            at = field(line, "pts_time");
        if (!at)
            continue;
        if (packets == 0) {
            start = *at;
        } else if (*at < last - JumpBack || *at > last + JumpAhead) {
            timeline.played += last + lastLength - start;
            ++timeline.jumps;
            start = *at;
        } else if (*at < last) {
            continue;
        }
        last = *at;
        lastLength = field(line, "duration_time").value_or(0.0);
        ++packets;
    }
    if (packets < 2)
        return std::nullopt;
    timeline.played += last + lastLength - start;
    return timeline;
}

bool plays_past(const Timeline &timeline, const ProbeResult &stated)
{
    return stated.duration && timeline.played > 2 * *stated.duration;
}

ProbeResult with_played_length(ProbeResult result, const Timeline &timeline)
{
    const std::optional<double> stated = result.duration;
    result.duration = timeline.played;
    for (StreamFacts &stream : result.streams) {
        if (!stream.duration)
            continue;
        // A stream stated no longer than a length its packets outran was measured by the
        // same wrong clock.
        if (stated && timeline.played > *stated && *stream.duration <= *stated)
            stream.duration.reset();
        else if (*stream.duration > timeline.played)
            stream.duration = timeline.played;
    }
    return result;
}
