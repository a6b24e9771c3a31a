#pragma once

#include <QString>
#include <QStringList>

// The arguments (without the program) that make ffmpeg decode the first `seconds` of the
// moving picture of `path` and write nothing, ending at the first decoding error with a
// failing exit code. Pure.
QStringList decode_check_arguments(const QString &path, int seconds);

// The arguments that make ffmpeg decode the key frames of the moving picture of `path`
// from its start to its end, writing nothing but its decoding errors: the whole file
// read, a sample of its pictures decoded. Pure.
QStringList key_frame_check_arguments(const QString &path);
