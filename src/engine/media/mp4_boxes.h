#pragma once

#include "media/probe.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

// What the boxes of an MP4 or MOV file say, read from bytes already read; free of I/O.

// A box's header: its type, and how long the header and the whole box are.
struct Mp4Box
{
    QByteArray type;
    qint64 headerSize = 8;
    qint64 size = 0;
};

// The box that starts `bytes` (at least its first 16 bytes, where there are so many),
// with `room` bytes from its start to the end of what holds it; nothing when its header
// is cut short or it does not fit.
std::optional<Mp4Box> mp4_box_at(QByteArrayView bytes, qint64 room);

// How much of a file's start these functions need.
constexpr qsizetype Mp4HeadSize = 64 * 1024;

// True when the file, `fileSize` bytes long and starting with `head`, certainly holds no
// media sample: its top-level boxes end with the file and none of them is an "mdat"
// with data in it, as ffmpeg leaves a file it was stopped in before writing a sample.
// False whenever that cannot be told from `head`.
bool mp4_holds_no_media(const QByteArray &head, qint64 fileSize);

// `head` with every `brand` among the compatible brands of its leading "ftyp" box
// replaced by the box's major brand, so that the box keeps its size; `head` itself when
// it starts with no "ftyp" box or names no such brand.
QByteArray with_compatible_brand_dropped(const QByteArray &head, QByteArrayView brand);

// The length and the tracks the movie box "moov" (its whole bytes, header included)
// declares: each track's handler gives its kind, the movie header its length, its edit
// list what it hides before its start. Nothing when the box is not one or is cut short.
std::optional<ProbeResult> mp4_movie_facts(QByteArrayView movie);
