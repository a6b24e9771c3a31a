#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

// Matroska and WebM written by ffmpeg or a browser state no rate for their sound. Its
// packets do: the opening stretch of them is read, and each stream's rate taken from
// the bytes they carry over the time they span.

// The arguments of ffprobe that list the audio packets of a file's opening stretch.
QStringList audio_packet_arguments(const QString &path);

// Bits per second of each audio stream, by its index, from what those arguments print.
// A stream whose packets span less than a second is left out: too little to judge by.
QHash<int, qint64> parse_packet_rates(const QByteArray &listing);
