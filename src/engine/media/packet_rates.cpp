/*
 * Builds the ffprobe call that lists a file's first audio packets, and turns that listing into a
 * rate for each stream. Packets are gathered by stream index first and divided by time afterwards,
 * so the streams may be interleaved.
 */
#include "media/packet_rates.h"

#include <QList>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Long enough to even out a variable rate, short enough to read in a moment.
constexpr int StretchSeconds = 20;
constexpr double ShortestSpan = 1.0;

struct Span
{
    qint64 bytes = 0;
    // Both limits start at the wrong extreme, so the first packet sets them whatever its time,
    // even a negative one.
    double first = std::numeric_limits<double>::max();
    double last = std::numeric_limits<double>::lowest();
};

} // namespace

QStringList audio_packet_arguments(const QString &path)
{
    return {u"-v"_s, u"error"_s, u"-select_streams"_s, u"a"_s,
            u"-show_entries"_s, u"packet=stream_index,pts_time,duration_time,size"_s,
            u"-read_intervals"_s, u"%+"_s + QString::number(StretchSeconds),
            u"-of"_s, u"compact=p=0"_s, path};
}

QHash<int, qint64> parse_packet_rates(const QByteArray &listing)
{
    QHash<int, Span> spans;
    for (const QByteArray &line : listing.split('\n')) {
        bool hasIndex = false;
        bool hasTime = false;
        bool hasSize = false;
        int index = 0;
        double start = 0;
        double length = 0;
        qint64 size = 0;
        for (const QByteArray &field : line.trimmed().split('|')) {
            const qsizetype equals = field.indexOf('=');
            if (equals < 0)
                continue;
            const QByteArray key = field.left(equals);
            const QByteArray value = field.mid(equals + 1);
            if (key == "stream_index") {
                index = value.toInt(&hasIndex);
            } else if (key == "pts_time") {
                start = value.toDouble(&hasTime);
                hasTime = hasTime && std::isfinite(start);
            } else if (key == "duration_time") {
                bool ok = false;
                const double seconds = value.toDouble(&ok);
                // A missing or unusable duration counts as zero: the packet's bytes and start
                // still serve.
                length = ok && std::isfinite(seconds) && seconds > 0 ? seconds : 0;
            } else if (key == "size") {
                size = value.toLongLong(&hasSize);
            }
        }
        // Lines without an index, a time and a size, such as the empty one after the last line
        // break, are passed over before they can create a span.
        if (!hasIndex || !hasTime || !hasSize || size < 0)
            continue;
        Span &span = spans[index];
        span.bytes += size;
        span.first = std::min(span.first, start);
        span.last = std::max(span.last, start + length);
    }
    QHash<int, qint64> rates;
    for (auto it = spans.cbegin(); it != spans.cend(); ++it) {
        const double seconds = it->last - it->first;
        // 320000 bytes from 0 s to 20 s give 320000 * 8 / 20 = 128000 bits per second. The least
        // span also keeps the division away from zero.
        if (seconds >= ShortestSpan)
            rates.insert(it.key(), qint64(std::llround(double(it->bytes) * 8 / seconds)));
    }
    return rates;
}
