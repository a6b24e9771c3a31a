#pragma once

#include <QSet>
#include <QString>

// The extensions the file list accepts, lower case with their dot.
extern const QSet<QString> VideoExtensions;

// The text from the name's last dot to its end, when that dot is neither its first nor
// its last character; otherwise empty.
QString file_extension(const QString &name);

bool is_video_file_name(const QString &name);
