#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

// The machine's real FFmpeg tools, for tests that need real media.
QString system_ffmpeg();
QString system_ffprobe();

// A sample video of ../shared/corpus, read where it lies; empty when it is not there.
QString corpus_file(const QString &name);

// ffprobe's JSON report of `entries` (as -show_entries takes them) for a file; empty
// when ffprobe fails.
QJsonObject probe_entries(const QString &path, const QString &entries);

// A file's bytes; empty when it cannot be read.
QByteArray read_bytes(const QString &path);
// Writes `bytes` as the whole of the file; false when it cannot be written.
bool write_bytes(const QString &path, const QByteArray &bytes);

// Runs the real ffmpeg quietly, overwriting; false, with a warning, when it fails.
bool run_ffmpeg(const QStringList &args);
// What a tool printed on both its streams.
QString tool_output(const QString &program, const QStringList &args);

// What a full decode of every stream says; empty for a file that plays through.
QString decode_errors(const QString &path);

// How many frames of its first picture a full decode of the file gives; 0 when ffprobe
// fails.
int decoded_frames(const QString &path);

// Makes a short test clip with the real ffmpeg: `seconds` of testsrc2 at the given
// size with a sine tone, written to `path` (its extension picks the container).
// `extra` goes before the output path. Returns false and warns when ffmpeg fails.
bool make_clip(const QString &path, int width = 320, int height = 240, double seconds = 1.0,
               const QStringList &extra = {});
// Makes a short audio-only file.
bool make_audio_clip(const QString &path, double seconds = 1.0);

// What ffprobe reports of a file's streams: codec names, the first video stream's size
// and average frame rate, and the file's duration.
struct ClipFacts
{
    QString video_codec;
    QString audio_codec;
    int width = 0;
    int height = 0;
    double fps = 0;
    double duration = 0; // seconds
    bool ok = false;
};
ClipFacts probe_streams(const QString &path);
