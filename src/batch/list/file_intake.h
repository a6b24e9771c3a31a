#pragma once

#include "path_rules.h"

#include <QSet>
#include <QStringList>

struct Intake
{
    QStringList added;
    // Video files in the folders whose names cannot be read as text (not valid in the
    // system's encoding), so that no path could ever reach them again.
    int unreadableNames = 0;
    // The names of the files named one by one that are not of a video type the program
    // takes, in order.
    QStringList notVideos;
};

// The new video files that a list of given paths names, in order, each in normal form;
// a name with ".." is resolved as the file system follows it, through links.
// A folder (every path when `isFolder`, otherwise a path that is an existing folder)
// gives the video files directly inside it, in code-point order of their names; a
// folder that cannot be listed gives nothing. A single path counts by its extension
// alone, whether or not a file is there. `known` holds the identities (path_identity)
// of the paths listed already: those are skipped, and every path returned adds its own.
Intake collect_new_videos(const QStringList &paths, bool isFolder, QSet<QString> &known, PathFlavor flavor);

// The paths, each relative one made absolute against `base`.
QStringList absolute_paths(const QStringList &paths, const QString &base, PathFlavor flavor);
