#pragma once

#include "path_rules.h"

#include <QString>

#include <optional>

// The steps that write an item's output safely: a temporary name in the output's folder,
// reserved exclusively, and the move to the planned name that never replaces anything.

// Reserves a short temporary name beside `planned` by creating it exclusively: nothing
// that is there, file or link, is ever opened, and a name left by an earlier run is
// skipped. Short, so that it fits wherever the planned name fits. On failure `error`
// gets the reason.
std::optional<QString> reserve_temporary(const QString &planned, PathFlavor flavor, QString *error);

// Whether a temporary file certainly holds no media: nothing was written into it, or it
// is an MP4 or MOV (`muxer`) that holds its header and no sample.
bool holds_no_media(const QString &temporary, const QString &muxer);
// Removes a temporary file that holds no media; one with media data stays.
void discard_if_no_media(const QString &temporary, const QString &muxer);

// Drops the Dolby brand from a finished MP4's file type box: ffmpeg copies it from a
// Dolby Vision source into an output that holds H.264 and AAC only.
void drop_dolby_brand(const QString &path);

struct FinishedOutput
{
    bool moved = false;
    QString path; // where the output now is
    QString error; // why it could not be moved
};

// Moves the written file to its planned name, or, if something has taken that name
// meanwhile, to the next free one by the planner's own rule ("base(n).container").
FinishedOutput finish_output(const QString &written, const QString &planned, const QString &base,
                             const QString &container, PathFlavor flavor);
