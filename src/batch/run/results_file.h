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
    QString sentence; // for a failure, its plain sentence where it has one; else empty
    QString reason; // for a failure, ffmpeg's telling line (or its last); else empty
};

// The rows of the run's items as they stand now, in list order.
QList<ResultLine> result_lines(const FileListModel &files, const QList<ItemId> &ids);

// The text of the results file: the summary, then each file with its status and, for a
// failure, its sentence and ffmpeg's line on a line of their own. Each entry stays on its
// lines: a control character or a mark that reorders text, in a name or a line, is shown
// as its code ("<U+202E>"). Pure.
QString results_text(const QString &summary, const QList<ResultLine> &lines);

// Writes `text` as "转码结果.txt" in the first of `folders` that takes it whole, or
// "转码结果(n).txt" where that name is taken: never over an existing file. UTF-8 with a
// byte order mark, so that Windows' Notepad reads it as such. A file this call made and
// could not write whole is removed before the next folder is tried. The path written,
// or why the last folder could not take it.
Result<QString> write_results_file(const QStringList &folders, const QString &text, PathFlavor flavor);

// Where the record goes when the output folder cannot take it: the desktop, then home.
QStringList results_fallback_folders();
