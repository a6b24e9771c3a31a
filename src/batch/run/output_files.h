#pragma once

#include "path_rules.h"
#include "command/presets.h"
#include "result.h"

#include <QString>

// The steps that write an item's output safely: a temporary name in the output's folder,
// reserved exclusively, and the move to the planned name that never replaces anything.

// Reserves a short temporary name beside `planned` by creating it exclusively: nothing
// that is there, file or link, is ever opened, and a name left by an earlier run is
// skipped. Short, so that it fits wherever the planned name fits. Fails with the
// system's reason.
Result<QString> reserve_temporary(const QString &planned, PathFlavor flavor);

// Whether a temporary file certainly holds no media: nothing was written into it, or it
// is an MP4 or MOV that holds its header and no sample.
bool holds_no_media(const QString &temporary, const ContainerTraits &container);
// Removes a temporary file that holds no media; one with media data stays.
void discard_if_no_media(const QString &temporary, const ContainerTraits &container);

// The steps that make a complete output of `source` what the user gets: the Dolby
// brand dropped where the muxer copied it from a Dolby Vision source into a file that
// holds H.264 and AAC only; the move to its planned name or, if something has taken that
// name meanwhile, to the next free one by the planner's own rule ("base(n).ext"); the
// source's file date, so that sorted by date the output stands beside it. Returns where
// the output now is; fails, with the system's reason, only when it cannot be moved.
Result<QString> finish_output(const QString &written, const QString &planned, const QString &source,
                              const OutputSettings &settings, PathFlavor flavor);
