#pragma once

#include <QDateTime>
#include <QString>

// Dates a file as `time`: its modification time, and on Windows its creation time too,
// which Explorer shows and sorts by. False, logged, when the system refuses.
bool set_file_times(const QString &path, const QDateTime &time);
