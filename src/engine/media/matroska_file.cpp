/*
 * Walks the top level of a Matroska file by element headers, seeking from one to the next so that
 * the media data is never loaded. The EBML header gives the place of the segment, and the segment
 * bounds the walk. The bytes gathered are the input of matroska_facts(), which interprets them.
 */
#include "media/matroska_file.h"

#include "platform_log.h"

#include <QFile>

namespace {

// An element larger than this (hours of many tracks' tags) is left to the probe.
constexpr qint64 MostElementBytes = 16LL * 1024 * 1024;

// The header of the element at `at`, where it lies wholly before `end`.
std::optional<EbmlElement> element_at(QFile &file, qint64 at, qint64 end)
{
    if (!file.seek(at))
        return std::nullopt;
    const std::optional<EbmlElement> element = ebml_element_at(file.read(EbmlLongestHeader));
    // With `end` at 200, an element at 100 with a 5-byte header may declare at most 95 bytes. An
    // unknown size passes, and the caller decides what it means.
    if (element && element->size && *element->size > end - at - element->headerSize)
        return std::nullopt;
    return element;
}

} // namespace

std::optional<MatroskaHead> read_matroska_head(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcPlatform) << "could not open" << path << ":" << file.errorString();
        return std::nullopt;
    }
    const qint64 fileSize = file.size();
    const std::optional<EbmlElement> header = element_at(file, 0, fileSize);
    if (!header || header->id != quint32(MatroskaId::Ebml) || !header->size)
        return std::nullopt;
    const qint64 segmentAt = header->headerSize + *header->size;
    const std::optional<EbmlElement> segment = element_at(file, segmentAt, fileSize);
    if (!segment || segment->id != quint32(MatroskaId::Segment))
        return std::nullopt;
    // A segment being written leaves its size unknown: it runs to the end of the file.
    const qint64 end = segment->size ? segmentAt + segment->headerSize + *segment->size : fileSize;

    MatroskaHead head;
    qint64 at = segmentAt + segment->headerSize;
    while (at < end) {
        const std::optional<EbmlElement> element = element_at(file, at, end);
        // Tested before the size, since a cluster may leave its own unknown. A header that cannot
        // be read also ends the walk, keeping what was gathered.
        if (!element || element->id == quint32(MatroskaId::Cluster))
            break;
        if (!element->size)
            return std::nullopt;
        const auto id = MatroskaId(element->id);
        if (id == MatroskaId::Info || id == MatroskaId::Tracks || id == MatroskaId::Tags) {
            // Reading the header moved the file position up to 12 bytes on, so the data needs its
            // own seek.
            if (*element->size > MostElementBytes || !file.seek(at + element->headerSize))
                return std::nullopt;
            const QByteArray data = file.read(*element->size);
            if (data.size() != *element->size)
                return std::nullopt;
            // A repeated Info or Tracks replaces the earlier one, while Tags add up.
            if (id == MatroskaId::Info)
                head.info = data;
            else if (id == MatroskaId::Tracks)
                head.tracks = data;
            else
                head.tags << data;
        }
        at += element->headerSize + *element->size;
    }
    // Missing Tags are let through here, but matroska_facts() then finds no track lengths and
    // gives nothing.
    if (head.info.isEmpty() || head.tracks.isEmpty())
        return std::nullopt;
    return head;
}
