/*
 * Reads or mends the top-level boxes of a file on disk, leaving what the bytes mean to the
 * mp4_boxes functions. The two walks read only each box's header and seek over its content, so a
 * long file costs few reads. Each function opens the file for itself and shares no state with the
 * others.
 */
#include "media/mp4_file.h"

#include "media/mp4_boxes.h"
#include "platform_log.h"

#include <QFile>

namespace {

// A movie box larger than this (hours of many tracks) is left to the probe.
constexpr qint64 MostMovieBytes = 64LL * 1024 * 1024;
// A box header with its 64-bit size.
constexpr qint64 WideHeader = 16;
// The leading "ftyp" box with its brands.
constexpr qint64 BrandsHead = 64;

// The movie box among the file's top-level boxes, header included.
std::optional<QByteArray> read_movie_box(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcPlatform) << "could not open" << path << ":" << file.errorString();
        return std::nullopt;
    }
    const qint64 fileSize = file.size();
    qint64 at = 0;
    // A box that mp4_box_at accepts is at least as long as its header and no longer than the room
    // left, so the walk moves forward each time and cannot pass the end.
    while (at < fileSize && file.seek(at)) {
        const std::optional<Mp4Box> box = mp4_box_at(file.read(WideHeader), fileSize - at);
        if (!box)
            return std::nullopt;
        if (box->type == "moov") {
            // Reading the header moved the position past the box's start, so it is set back. The
            // size is checked before the content is read into memory.
            if (box->size > MostMovieBytes || !file.seek(at))
                return std::nullopt;
            QByteArray movie = file.read(box->size);
            return movie.size() == box->size ? std::optional(movie) : std::nullopt;
        }
        at += box->size;
    }
    return std::nullopt;
}

} // namespace

std::optional<ProbeResult> read_movie_facts(const QString &path)
{
    const std::optional<QByteArray> movie = read_movie_box(path);
    return movie ? mp4_movie_facts(*movie) : std::nullopt;
}

bool mp4_file_holds_no_media(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcPlatform) << "could not read" << path << ":" << file.errorString();
        return false;
    }
    return mp4_holds_no_media(file.read(Mp4HeadSize), file.size());
}

bool mp4_file_is_whole_fragments(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcPlatform) << "could not open" << path << ":" << file.errorString();
        return false;
    }
    const qint64 fileSize = file.size();
    bool fragments = false;
    qint64 at = 0;
    while (at < fileSize && file.seek(at)) {
        const std::optional<Mp4Box> box = mp4_box_at(file.read(WideHeader), fileSize - at);
        if (!box)
            return false;
        fragments = fragments || box->type == "moof";
        at += box->size;
    }
    // Stopping short of the end, as after a failed seek, is no whole file; an empty one has no
    // fragment.
    return fragments && at == fileSize;
}

void drop_compatible_brand(const QString &path, QByteArrayView brand)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite)) {
        qCWarning(lcPlatform) << "could not open" << path << "to mend its brands:" << file.errorString();
        return;
    }
    const QByteArray head = file.read(BrandsHead);
    const QByteArray mended = with_compatible_brand_dropped(head, brand);
    if (mended == head)
        return;
    // Each replacement is four bytes for four, so writing the head back shifts nothing after it.
    if (!file.seek(0) || file.write(mended) != mended.size())
        qCWarning(lcPlatform) << "could not mend the brands of" << path << ":" << file.errorString();
}
