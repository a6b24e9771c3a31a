#pragma once

#include "command/presets.h"
#include "media/probe.h"
#include "result.h"
#include "command/stream_choice.h"
#include "tools/tools.h"

#include <QStringList>

#include <optional>

// What ffmpeg reads on its standard input, as a transcode does, as a request to stop:
// it then encodes what it has buffered and finishes the file, so that the partial plays.
inline constexpr char FfmpegEndRequest[] = "q";

// One file's ffmpeg argument list, without the program and the progress options before
// it and the output file after it.
struct TranscodeCommand
{
    QStringList args;
    // The source is HDR, and this ffmpeg cannot tone-map it: it converts as it stands.
    bool toneMappingUnavailable = false;
    // Bits per second the output is expected to hold, for the size estimate: the rate
    // asked of a fixed-rate encoder, the quality-based one's usual spend within its cap,
    // and the audio's. 0 when unknown: for a stream copy, or when the probe told nothing
    // of the streams.
    qint64 expectedBitRate = 0;
    LeftOut leftOut; // what the output leaves out of the source that a user may miss
    // What the output holds of the source, as far as the probe told: the moving picture
    // (and its length, when known) and how many sounds.
    bool keepsVideo = false;
    int videoWidth = 0; // the kept picture's size as stored; 0 when unknown
    int videoHeight = 0;
    QString videoCodec; // the kept picture's codec in the source, as ffprobe names it
    std::optional<double> videoDuration; // seconds
    double videoFrameSeconds = 0; // a frame's length on average; 0 when unknown
    int keptAudio = 0;
    int encodedAudio = 0; // in a stream copy, the sounds encoded to AAC for the container
    // In a stream copy, why the output would not play as its source; nothing where it would.
    std::optional<CopyObstacle> copyObstacle;
    bool nothingToConvert = false; // the source holds neither a moving picture nor a sound
};

// The scaling filter for a limit on the width, or on the long edge; empty for no limit.
QString build_vf(int limit, bool longEdge = false);

// The one place that decides a file's command, from the output settings, what the
// engine offers and what the probe learned of the source's streams and of the file;
// pure. A stream copy copies the streams as they are. Either way the output keeps the
// streams choose_streams() keeps, a sound the container cannot hold as it is encoded, with their languages and titles, the source's
// recording date (the file's modification time where it has none inside) and its
// phone's or camera's tags. A picture whose frame rate changes ends where the source
// ends, `length` seconds from its start, when that is known: its last frame held as long
// as in the source, and no longer. Fails when no H.264 encoder is available.
Result<TranscodeCommand> build_transcode_command(const EngineCapabilities &engine, const OutputSettings &settings,
                                                 const SourceFacts &source, const QString &src,
                                                 const FormatFacts &format = {},
                                                 std::optional<double> length = std::nullopt);
