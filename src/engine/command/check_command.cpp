#include "command/check_command.h"

#include "process/tool_runner.h"

#include <algorithm>

using namespace Qt::StringLiterals;

bool decodes_key_frames_alone(const QString &codec)
{
    // Measured with ffmpeg 5.1: "Error while decoding stream ...: Operation not permitted"
    // for each frame between two key frames; every other decoder tried skips them quietly.
    static const QStringList wholeOnly{u"theora"_s, u"vp3"_s, u"vp4"_s};
    return !wholeOnly.contains(codec);
}

QStringList copy_decode_check_arguments(const QString &path, int seconds, const QString &codec)
{
    // Two frame threads where every frame is decoded, the two cores of the share a check
    // is given: a minute of 720p Theora whole in 1.1 s instead of 1.7 s, for the same
    // processor time. One where the decoder skips all but the key frames, as each skipped
    // frame still waits its turn among the threads: two took longer. The skipped frames
    // are still read, and a damaged one is told (the container's reader could hand over
    // the key frames alone, `-discard nokey`, but nothing damaged between them would be
    // seen). Damage shows in the reading of the data, never in the deblocking, which
    // costs a third of the work.
    const auto decoder = [](bool everyFrame) {
        return QStringList{u"-threads"_s, everyFrame ? u"2"_s : u"1"_s, u"-skip_loop_filter"_s, u"all"_s};
    };
    const bool keyFramesAlone = decodes_key_frames_alone(codec);
    QStringList args = QStringList{u"-v"_s, u"error"_s, u"-nostdin"_s} + decoder(true)
                       + QStringList{u"-err_detect"_s, u"explode"_s, u"-t"_s, QString::number(seconds), u"-i"_s, path}
                       + decoder(!keyFramesAlone);
    if (keyFramesAlone)
        args << u"-skip_frame"_s << u"nokey"_s;
    args << u"-i"_s << path << u"-map"_s << u"0:v:0"_s << u"-map"_s << u"1:v:0"_s << u"-f"_s << u"null"_s << u"-"_s;
    return args;
}

int copy_decode_check_limit_ms(std::optional<double> seconds, const QString &codec)
{
    constexpr int BaseMs = ToolRunner::ReadingTimeLimitMs;
    constexpr double KeyFramesMsPerSecond = 50;
    constexpr double WholeMsPerSecond = 500;
    if (!seconds || *seconds <= 0)
        return BaseMs;
    const double perSecond = decodes_key_frames_alone(codec) ? KeyFramesMsPerSecond : WholeMsPerSecond;
    // Within an int for any length a file can state.
    return int(std::min(BaseMs + *seconds * perSecond, 24.0 * 3600 * 1000));
}

bool decoded_start_failed(const QByteArray &standardError)
{
    // ffmpeg names the input a failing stream belongs to; the decoders' own lines do not.
    return standardError.contains("Error while decoding stream #0:");
}
