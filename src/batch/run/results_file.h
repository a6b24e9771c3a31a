#pragma once

#include "path_rules.h"
#include "result.h"
#include "list/batch_item.h"

#include <QList>
#include <QString>

class FileListModel;

// One file of a run as its row ended.
struct ResultLine
{
    QString source; // as the user knows it: native separators
    QString status; // the row's status, its note included
    QString reason; // for a failure, ffmpeg's telling line (or its last); else empty
};

// The rows of the run's items as they stand now, in list order.
QList<ResultLine> result_lines(const FileListModel &files, const QList<ItemId> &ids);

// The text of the results file: the summary, then each file with its status and, for a
// failure, its reason on a line of its own. Pure.
QString results_text(const QString &summary, const QList<ResultLine> &lines);

// Writes `text` as "转码结果.txt" in `root`, or "转码结果(n).txt" where that name is
// taken: never over an existing file. UTF-8 with a byte order mark, so that Windows'
// Notepad reads it as such; the path written, or why it could not be.
Result<QString> write_results_file(const QString &root, const QString &text, PathFlavor flavor);
