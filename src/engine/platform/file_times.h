#pragma once

#include <QDateTime>
#include <QString>

// The file's modification time, in UTC; invalid, logged, when it cannot be read. Unlike
// QFileInfo's, it is a time at the first instant of 1970 too.
QDateTime file_modified(const QString &path);

// Dates a file as `time`: its modification time, and on Windows its creation time too,
// which Explorer shows and sorts by. False, logged, when the system refuses.
bool set_file_times(const QString &path, const QDateTime &time);
