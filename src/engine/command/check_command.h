#pragma once

#include <QString>
#include <QStringList>

// The arguments (without the program) that make ffmpeg decode the first `seconds` of the
// moving picture of `path` and write nothing, ending at the first decoding error with a
// failing exit code. Pure.
QStringList decode_check_arguments(const QString &path, int seconds);
