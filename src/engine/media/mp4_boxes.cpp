#include "media/mp4_boxes.h"

#include <QList>
#include <QtEndian>

#include <limits>
#include <utility>

namespace {

quint32 read_u32(QByteArrayView bytes, qsizetype at)
{
    return qFromBigEndian<quint32>(bytes.constData() + at);
}

quint64 read_u64(QByteArrayView bytes, qsizetype at)
{
    return qFromBigEndian<quint64>(bytes.constData() + at);
}

// The boxes laid one after another in `bytes`, each as its type and its content; empty
// when one of them does not fit.
QList<std::pair<QByteArrayView, QByteArrayView>> boxes_in(QByteArrayView bytes)
{
    QList<std::pair<QByteArrayView, QByteArrayView>> boxes;
    qsizetype at = 0;
    while (at < bytes.size()) {
        const std::optional<Mp4Box> box = mp4_box_at(bytes.sliced(at), bytes.size() - at);
        if (!box)
            return {};
        boxes.append({bytes.sliced(at + 4, 4), bytes.sliced(at + box->headerSize, qsizetype(box->size - box->headerSize))});
        at += qsizetype(box->size);
    }
    return boxes;
}

std::optional<QByteArrayView> child_box(QByteArrayView parent, QByteArrayView type)
{
    for (const auto &[childType, content] : boxes_in(parent)) {
        if (childType == type)
            return content;
    }
    return std::nullopt;
}

StreamFacts::Type track_type(QByteArrayView handler)
{
    if (handler == "vide")
        return StreamFacts::Type::Video;
    if (handler == "soun")
        return StreamFacts::Type::Audio;
    if (handler == "sbtl" || handler == "text" || handler == "subt")
        return StreamFacts::Type::Subtitle;
    return StreamFacts::Type::Other;
}

} // namespace

std::optional<Mp4Box> mp4_box_at(QByteArrayView bytes, qint64 room)
{
    if (bytes.size() < 8)
        return std::nullopt;
    Mp4Box box;
    box.type = bytes.sliced(4, 4).toByteArray();
    const quint32 declared = read_u32(bytes, 0);
    box.size = declared;
    if (declared == 1) { // a 64-bit size follows the type
        if (bytes.size() < 16)
            return std::nullopt;
        const quint64 wide = read_u64(bytes, 8);
        if (wide > quint64(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        box.size = qint64(wide);
        box.headerSize = 16;
    } else if (declared == 0) { // up to the end of what holds it, as ffmpeg leaves the
        box.size = room; // media box until it finishes the file
    }
    if (box.size < box.headerSize || box.size > room)
        return std::nullopt;
    return box;
}

bool mp4_holds_no_media(const QByteArray &head, qint64 fileSize)
{
    qint64 at = 0;
    while (at < fileSize) {
        if (at >= head.size())
            return false;
        const std::optional<Mp4Box> box = mp4_box_at(QByteArrayView(head).sliced(at), fileSize - at);
        if (!box || (box->type == "mdat" && box->size > box->headerSize))
            return false;
        at += box->size;
    }
    return at == fileSize;
}

QByteArray with_compatible_brand_dropped(const QByteArray &head, QByteArrayView brand)
{
    if (head.size() < 16 || head.mid(4, 4) != "ftyp")
        return head;
    const qsizetype end = std::min<qsizetype>(head.size(), read_u32(head, 0));
    QByteArray mended = head;
    const QByteArray major = head.mid(8, 4);
    for (qsizetype at = 16; at + 4 <= end; at += 4) {
        if (QByteArrayView(head).sliced(at, 4) == brand)
            mended.replace(at, 4, major);
    }
    return mended;
}

namespace {

// A movie or media header: version and flags, two times, the time scale and the
// duration, the times and the duration in 64 bits from version 1 on.
struct HeaderTimes
{
    quint32 scale = 0; // units a second
    quint64 duration = 0;
};

std::optional<HeaderTimes> header_times(const std::optional<QByteArrayView> &header)
{
    if (!header || header->isEmpty())
        return std::nullopt;
    const bool wide = header->at(0) != 0;
    const qsizetype scaleAt = wide ? 20 : 12;
    if (header->size() < scaleAt + (wide ? 12 : 8))
        return std::nullopt;
    const quint32 scale = read_u32(*header, scaleAt);
    if (scale == 0)
        return std::nullopt;
    return HeaderTimes{scale, wide ? read_u64(*header, scaleAt + 4) : read_u32(*header, scaleAt + 4)};
}

std::optional<double> header_length(const std::optional<QByteArrayView> &header)
{
    const std::optional<HeaderTimes> times = header_times(header);
    return times ? std::optional(double(times->duration) / times->scale) : std::nullopt;
}

// Where a track's edit list starts it in its media, in the media's units: the first edit
// that is not an empty one (a pause before the track). Its entries are a duration, that
// time and a rate; the two times in 64 bits from version 1 on.
std::optional<qint64> edit_start(QByteArrayView track)
{
    const std::optional<QByteArrayView> edits = child_box(track, "edts");
    const std::optional<QByteArrayView> list = edits ? child_box(*edits, "elst") : std::nullopt;
    if (!list || list->size() < 8)
        return std::nullopt;
    const bool wide = list->at(0) != 0;
    const qsizetype entrySize = wide ? 20 : 12;
    const quint32 entries = read_u32(*list, 4);
    for (quint32 i = 0; i < entries && 8 + qsizetype(i + 1) * entrySize <= list->size(); ++i) {
        const qsizetype at = 8 + qsizetype(i) * entrySize;
        const qint64 start = wide ? qint64(read_u64(*list, at + 8)) : qint32(read_u32(*list, at + 4));
        if (start != -1)
            return start;
    }
    return std::nullopt;
}

// Where the track's first sample lies in its media: at zero, later by its composition
// offset where samples are reordered. Offsets are read signed, as writers of version 1
// use them.
qint64 first_sample_time(QByteArrayView media)
{
    const std::optional<QByteArrayView> info = child_box(media, "minf");
    const std::optional<QByteArrayView> table = info ? child_box(*info, "stbl") : std::nullopt;
    const std::optional<QByteArrayView> offsets = table ? child_box(*table, "ctts") : std::nullopt;
    if (!offsets || offsets->size() < 16 || read_u32(*offsets, 4) == 0)
        return 0;
    return qint32(read_u32(*offsets, 12));
}

// How much of the track its edit list hides before its start, in seconds.
std::optional<double> hidden_lead(QByteArrayView track, QByteArrayView media)
{
    const std::optional<HeaderTimes> times = header_times(child_box(media, "mdhd"));
    const std::optional<qint64> start = edit_start(track);
    if (!times || !start)
        return std::nullopt;
    return std::max(0.0, double(*start - first_sample_time(media)) / times->scale);
}

} // namespace

std::optional<ProbeResult> mp4_movie_facts(QByteArrayView movie)
{
    const QList<std::pair<QByteArrayView, QByteArrayView>> outer = boxes_in(movie);
    if (outer.size() != 1 || outer.front().first != "moov")
        return std::nullopt;
    const QByteArrayView content = outer.front().second;
    const std::optional<double> length = header_length(child_box(content, "mvhd"));
    if (!length)
        return std::nullopt;

    ProbeResult facts;
    facts.duration = length;
    for (const auto &[type, track] : boxes_in(content)) {
        if (type != "trak")
            continue;
        const std::optional<QByteArrayView> media = child_box(track, "mdia");
        const std::optional<QByteArrayView> handler = media ? child_box(*media, "hdlr") : std::nullopt;
        // Version and flags, a reserved word, then the handler's type.
        if (!handler || handler->size() < 12)
            return std::nullopt;
        StreamFacts stream;
        stream.index = int(facts.streams.size());
        stream.type = track_type(handler->sliced(8, 4));
        stream.duration = header_length(child_box(*media, "mdhd"));
        stream.hiddenLead = hidden_lead(track, *media);
        facts.streams << stream;
    }
    return facts;
}
