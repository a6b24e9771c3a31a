#pragma once

#include "media/matroska_elements.h"

#include <QString>

#include <optional>

// The segment's Info, Tracks and Tags before its first cluster, each element read once
// and the others (attached fonts among them) passed over; nothing when the file is not
// a Matroska file, lacks Info or Tracks there, holds one larger than the program reads
// in-process, or cannot be read, which is logged.
std::optional<MatroskaHead> read_matroska_head(const QString &path);
