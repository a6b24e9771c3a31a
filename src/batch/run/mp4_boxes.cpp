/*
 * Reads the box structure of MP4 and MOV data from bytes already in memory. Two walks do the work:
 * mp4_holds_no_media follows the outermost headers through the head of a possibly unfinished file,
 * while mp4_movie_facts goes down through a complete movie box, by way of boxes_in and child_box,
 * to the length and track types that judge_output weighs. Nothing is kept between calls. The views
 * passed around point into the caller's bytes, so those must outlive them.
 */
#include "run/mp4_boxes.h"

#include <QList>
#include <QtEndian>

#include <utility>

namespace {

constexpr qsizetype BoxHeader = 8;

// Checks no bounds: the caller makes sure first that four bytes remain at `at`.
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
        if (at + BoxHeader > bytes.size())
            return {};
        quint64 size = read_u32(bytes, at);
        qsizetype header = BoxHeader;
        if (size == 1) {
            if (at + 16 > bytes.size())
                return {};
            size = read_u64(bytes, at + 8);
            header = 16;
        } else if (size == 0) {
            size = quint64(bytes.size() - at);
        }
        // Compared unsigned and before the casts below, so a 64-bit size past the end is refused
        // instead of turning negative. The lower bound makes each step at least 8 bytes, which
        // ends the loop.
        if (size < quint64(header) || size > quint64(bytes.size() - at))
            return {};
        boxes.append({bytes.sliced(at + 4, 4), bytes.sliced(at + header, qsizetype(size) - header)});
        at += qsizetype(size);
    }
    return boxes;
}

// The first match wins. One malformed sibling empties the whole list, so a sound box before it is
// not found either.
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

// `head` may be shorter than the file, but each outermost header has to lie inside it; whatever
// cannot be read gives false. A 32-byte "ftyp" followed by an "mdat" of size 0 in a 40-byte file
// gives true: the media box spans 8 bytes, just its header.
bool mp4_holds_no_media(const QByteArray &head, qint64 fileSize)
{
    qint64 at = 0;
    while (at < fileSize) {
        if (at + BoxHeader > head.size())
            return false;
        const quint64 declared = read_u32(head, at);
        const QByteArray type = head.mid(at + 4, 4);
        qint64 header = BoxHeader;
        qint64 size = qint64(declared);
        if (declared == 1) { // a 64-bit size follows the type
            if (at + 16 > head.size())
                return false;
            size = qint64(qFromBigEndian<quint64>(head.constData() + at + 8));
            header = 16;
        } else if (declared == 0) { // up to the end of the file, as ffmpeg leaves the
            size = fileSize - at; // media box until it finishes the file
        }
        // Also catches a 64-bit size that turned negative in the cast.
        if (size < header)
            return false;
        if (type == "mdat" && size > header)
            return false;
        at += size;
    }
    // A last box that claims more than the file holds steps past the end, and the answer is false.
    return at == fileSize;
}

// Writes the major brand over the unwanted one instead of cutting it out, so the length stays and
// nothing behind it shifts.
QByteArray with_compatible_brand_dropped(const QByteArray &head, QByteArrayView brand)
{
    if (head.size() < 16 || head.mid(4, 4) != "ftyp")
        return head;
    // The compatible brands start at byte 16, after the major brand and its version: a box of 24
    // bytes has them at 16 and 20.
    const qsizetype end = std::min<qsizetype>(head.size(), read_u32(head, 0));
    QByteArray mended = head;
    const QByteArray major = head.mid(8, 4);
    for (qsizetype at = 16; at + 4 <= end; at += 4) {
        if (QByteArrayView(head).sliced(at, 4) == brand)
            mended.replace(at, 4, major);
    }
    return mended;
}

// `movie` has to be exactly one "moov" box, its header included. With no result,
// OutputCheck::start() falls back to the probe.
std::optional<ProbeResult> mp4_movie_facts(QByteArrayView movie)
{
    const QList<std::pair<QByteArrayView, QByteArrayView>> outer = boxes_in(movie);
    if (outer.size() != 1 || outer.front().first != "moov")
        return std::nullopt;
    const QByteArrayView content = outer.front().second;
    // The movie header: version and flags, then two times, the time scale and the
    // duration, the times and the duration in 64 bits from version 1 on.
    const std::optional<QByteArrayView> header = child_box(content, "mvhd");
    if (!header || header->isEmpty())
        return std::nullopt;
    const bool wide = header->at(0) != 0;
    // 4 bytes of version and flags, then two times of 4 or 8 bytes: 4 + 8 = 12, or 4 + 16 = 20.
    const qsizetype scaleAt = wide ? 20 : 12;
    if (header->size() < scaleAt + (wide ? 12 : 8))
        return std::nullopt;
    const quint32 scale = read_u32(*header, scaleAt);
    const quint64 duration = wide ? read_u64(*header, scaleAt + 4) : read_u32(*header, scaleAt + 4);
    // Guards the division below; a duration of 2500 at a scale of 1000 gives 2.5 seconds.
    if (scale == 0)
        return std::nullopt;

    ProbeResult facts;
    facts.duration = double(duration) / scale;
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
        facts.streams << stream;
    }
    return facts;
}
