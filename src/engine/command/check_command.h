#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// Whether ffmpeg's decoder of this codec can decode a stream's key frames alone. Theora's
// (with VP3 and VP4, its forebears) answers every skipped frame with an error. Pure.
bool decodes_key_frames_alone(const QString &codec);

// The arguments (without the program) that make ffmpeg decode a copied picture in one
// pass and write nothing but its errors: the first `seconds` of the moving picture of
// `path` whole, as input 0, with every damage its decoder notices made an error; and the
// key frames from its start to its end, as input 1, a sample of the whole that costs a
// read of the file. A codec whose key frames cannot be decoded alone is decoded whole
// there. Pure.
QStringList copy_decode_check_arguments(const QString &path, int seconds, const QString &codec);

// How long that decoding may take before it is taken for hung: a probe's half minute,
// and more for each second of the picture (`seconds`, when known), many times what was
// measured with both cores busy: ten minutes of 1080p phone footage, a key frame a
// second, took 7.3 s; a minute of 720p Theora, decoded whole, 2.5 s idle. Pure.
int copy_decode_check_limit_ms(std::optional<double> seconds, const QString &codec);

// Whether a decoding by copy_decode_check_arguments() failed on the whole decoded start:
// the first decoding error there counts. Pure.
bool decoded_start_failed(const QByteArray &standardError);
