#include "media/matroska_elements.h"

#include <QHash>
#include <QtEndian>

#include <cmath>
#include <cstring>

namespace {

// The elements read inside Info, Tracks and Tags.
constexpr quint32 TimestampScale = 0x2AD7B1;
constexpr quint32 Duration = 0x4489;
constexpr quint32 TrackEntry = 0xAE;
constexpr quint32 TrackType = 0x83;
constexpr quint32 TrackUid = 0x73C5;
constexpr quint32 Tag = 0x7373;
constexpr quint32 Targets = 0x63C0;
constexpr quint32 TagTrackUid = 0x63C5;
constexpr quint32 SimpleTag = 0x67C8;
constexpr quint32 TagName = 0x45A3;
constexpr quint32 TagString = 0x4487;

// Nanoseconds a timestamp unit lasts where Info leaves it unsaid.
constexpr quint64 DefaultTimestampScale = 1000000;

// How many bytes a variable-length number starting with `first` takes: one more than
// its leading zero bits; nothing past `longest`.
std::optional<int> vint_length(quint8 first, int longest)
{
    for (int length = 1; length <= longest; ++length) {
        if (first & (0x80 >> (length - 1)))
            return length;
    }
    return std::nullopt;
}

// Elements laid one after another, each as its ID and its data.
using Elements = QList<std::pair<quint32, QByteArrayView>>;

// The elements that fill `bytes`; nothing when one of them does not fit or leaves its
// size unknown.
std::optional<Elements> elements_in(QByteArrayView bytes)
{
    Elements elements;
    qsizetype at = 0;
    while (at < bytes.size()) {
        const std::optional<EbmlElement> element = ebml_element_at(bytes.sliced(at));
        if (!element || !element->size || *element->size > bytes.size() - at - element->headerSize)
            return std::nullopt;
        elements.append({element->id, bytes.sliced(at + element->headerSize, qsizetype(*element->size))});
        at += element->headerSize + qsizetype(*element->size);
    }
    return elements;
}

// An unsigned integer of up to eight bytes, big-endian; an empty one is zero.
std::optional<quint64> unsigned_value(QByteArrayView data)
{
    if (data.size() > 8)
        return std::nullopt;
    quint64 value = 0;
    for (const char byte : data)
        value = value << 8 | quint8(byte);
    return value;
}

// A float of four or eight bytes, big-endian; an empty one is zero.
std::optional<double> float_value(QByteArrayView data)
{
    if (data.isEmpty())
        return 0.0;
    if (data.size() == 4) {
        const quint32 bits = qFromBigEndian<quint32>(data.constData());
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    if (data.size() == 8) {
        const quint64 bits = qFromBigEndian<quint64>(data.constData());
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    return std::nullopt;
}

// A string as written, up to the padding of zero bytes that may end it.
QString string_value(QByteArrayView data)
{
    const qsizetype end = data.indexOf('\0');
    return QString::fromUtf8(end < 0 ? data : data.first(end));
}

StreamFacts::Type stream_type(quint64 trackType)
{
    switch (trackType) {
    case 1:
        return StreamFacts::Type::Video;
    case 2:
        return StreamFacts::Type::Audio;
    case 0x11:
        return StreamFacts::Type::Subtitle;
    default:
        return StreamFacts::Type::Other;
    }
}

// The segment's length in seconds, from its Duration in units of its TimestampScale.
std::optional<double> segment_length(QByteArrayView info)
{
    const std::optional<Elements> elements = elements_in(info);
    if (!elements)
        return std::nullopt;
    std::optional<quint64> scale = DefaultTimestampScale;
    std::optional<double> duration;
    for (const auto &[id, data] : *elements) {
        if (id == TimestampScale)
            scale = unsigned_value(data);
        else if (id == Duration)
            duration = float_value(data);
    }
    if (!scale || *scale == 0 || !duration || !std::isfinite(*duration) || *duration <= 0)
        return std::nullopt;
    return *duration * double(*scale) / 1e9;
}

// What one tag says of a track's length: the tracks it targets, and the length its
// "DURATION" gives.
struct TaggedLength
{
    QList<quint64> tracks;
    std::optional<double> length;
};

std::optional<TaggedLength> tagged_length(QByteArrayView tag)
{
    const std::optional<Elements> parts = elements_in(tag);
    if (!parts)
        return std::nullopt;
    TaggedLength tagged;
    for (const auto &[partId, part] : *parts) {
        if (partId != Targets && partId != SimpleTag)
            continue;
        const std::optional<Elements> fields = elements_in(part);
        if (!fields)
            return std::nullopt;
        QString name;
        QString text;
        for (const auto &[id, field] : *fields) {
            if (id == TagTrackUid) {
                if (const std::optional<quint64> uid = unsigned_value(field))
                    tagged.tracks << *uid;
            } else if (id == TagName) {
                name = string_value(field);
            } else if (id == TagString) {
                text = string_value(field);
            }
        }
        if (partId == SimpleTag && name == QLatin1StringView("DURATION"))
            tagged.length = clock_seconds(text);
    }
    return tagged;
}

// Each track's length by its UID, from the "DURATION" tags that target one track.
std::optional<QHash<quint64, double>> tagged_lengths(const QList<QByteArray> &tagLists)
{
    QHash<quint64, double> lengths;
    for (const QByteArray &tagList : tagLists) {
        const std::optional<Elements> tags = elements_in(tagList);
        if (!tags)
            return std::nullopt;
        for (const auto &[id, tag] : *tags) {
            const std::optional<TaggedLength> tagged = id == Tag ? tagged_length(tag) : TaggedLength();
            if (!tagged)
                return std::nullopt;
            if (tagged->length && tagged->tracks.size() == 1)
                lengths.insert(tagged->tracks.front(), *tagged->length);
        }
    }
    return lengths;
}

} // namespace

std::optional<EbmlElement> ebml_element_at(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return std::nullopt;
    const std::optional<int> idLength = vint_length(quint8(bytes[0]), 4);
    if (!idLength || bytes.size() <= *idLength)
        return std::nullopt;
    const std::optional<int> sizeLength = vint_length(quint8(bytes[*idLength]), 8);
    if (!sizeLength || bytes.size() < *idLength + *sizeLength)
        return std::nullopt;
    EbmlElement element;
    element.id = quint32(*unsigned_value(bytes.first(*idLength)));
    element.headerSize = *idLength + *sizeLength;
    // The size's length marker is not part of its value; every value bit set means unknown.
    const quint64 valueBits = (quint64(1) << (7 * *sizeLength)) - 1;
    const quint64 size = *unsigned_value(bytes.sliced(*idLength, *sizeLength)) & valueBits;
    if (size != valueBits)
        element.size = qint64(size);
    return element;
}

std::optional<ProbeResult> matroska_facts(const MatroskaHead &head)
{
    const std::optional<double> length = segment_length(head.info);
    const std::optional<Elements> entries = elements_in(head.tracks);
    const std::optional<QHash<quint64, double>> lengths = tagged_lengths(head.tags);
    if (!length || !entries || !lengths)
        return std::nullopt;

    ProbeResult facts;
    facts.duration = length;
    for (const auto &[entryId, entry] : *entries) {
        if (entryId != TrackEntry)
            continue;
        const std::optional<Elements> fields = elements_in(entry);
        if (!fields)
            return std::nullopt;
        std::optional<quint64> type;
        std::optional<quint64> uid;
        for (const auto &[id, data] : *fields) {
            if (id == TrackType)
                type = unsigned_value(data);
            else if (id == TrackUid)
                uid = unsigned_value(data);
        }
        // A track without its length is left to the probe, which may find it elsewhere.
        if (!type || !uid || !lengths->contains(*uid))
            return std::nullopt;
        StreamFacts stream;
        stream.index = int(facts.streams.size());
        stream.type = stream_type(*type);
        stream.duration = lengths->value(*uid);
        facts.streams << stream;
    }
    if (facts.streams.isEmpty())
        return std::nullopt;
    return facts;
}
