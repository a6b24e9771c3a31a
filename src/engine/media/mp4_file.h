#pragma once

#include "media/probe.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

// The boxes of an MP4 or MOV file on disk, read or mended in place. Failures of the
// system are logged; each function says what it then does.

// What the movie box "moov" among the file's top-level boxes declares (see
// mp4_movie_facts); nothing when it has none, or none that fits or reads whole, or the
// file cannot be read.
std::optional<ProbeResult> read_movie_facts(const QString &path);

// Whether the file, read from its start, certainly holds no media sample (see
// mp4_holds_no_media); false when that cannot be told or the file cannot be read.
bool mp4_file_holds_no_media(const QString &path);

// Whether the file is a fragmented MP4 whose top-level boxes end with the file: written
// whole, its fragments tell its length, whatever its header said before they were
// written. False when it cannot be read.
bool mp4_file_is_whole_fragments(const QString &path);

// Drops `brand` from the compatible brands of the file's leading "ftyp" box, in place
// (see with_compatible_brand_dropped); the file stays as it is when it cannot be mended.
void drop_compatible_brand(const QString &path, QByteArrayView brand);
