#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The arguments (without the program) that make ffmpeg decode the first `seconds` of the
// moving picture of `path` and write nothing, ending at the first decoding error with a
// failing exit code. Pure.
QStringList decode_check_arguments(const QString &path, int seconds);

// The arguments that make ffmpeg decode `seconds` of the moving picture of `path` in its
// middle and at its end, each from a seek, writing nothing but its decoding errors; empty
// where the length is unknown or the first seconds cover most of it. Pure.
QStringList seek_check_arguments(const QString &path, int seconds, std::optional<double> duration);
