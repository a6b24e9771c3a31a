/*
 * Runs the machine's real ffmpeg and ffprobe as child processes, to make short clips and to read
 * facts back out of media files. The clip makers go through run_ffmpeg, which judges by how the
 * process ended; the readers parse what the tool printed. A call that runs a tool starts its own
 * process and blocks the calling thread, without turning the event loop, until the tool ends or
 * the wait's limit passes. The functions share no state. Tool paths and the corpus folder are
 * macros fixed when the program is built.
 */
#include "media_clips.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QtDebug>

bool run_ffmpeg(const QStringList &args)
{
    QProcess proc;
    // ffmpeg reads key commands from standard input; the null device gives it end of file at once.
    proc.setStandardInputFile(QProcess::nullDevice());
    // -y overwrites an existing output; without it ffmpeg would ask, and nobody is there to
    // answer. The caller's arguments come last, so they can end with the output path.
    proc.start(system_ffmpeg(), QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                                            QStringLiteral("error"), QStringLiteral("-y")}
                                    + args);
    proc.waitForFinished(120000);
    // The exit code means something only after a normal exit, so a crash is ruled out as well.
    if (proc.exitStatus() == QProcess::NormalExit && proc.exitCode() == 0)
        return true;
    qWarning() << "ffmpeg failed:" << args << proc.readAllStandardError();
    return false;
}

QString tool_output(const QString &program, const QStringList &args)
{
    QProcess proc;
    // Merged, so that readAll() also returns what the tool wrote on standard error, where ffmpeg
    // puts its messages.
    proc.setProcessChannelMode(QProcess::MergedChannels);
    proc.setStandardInputFile(QProcess::nullDevice());
    proc.start(program, args);
    proc.waitForFinished(120000);
    return QString::fromUtf8(proc.readAll());
}

QString system_ffmpeg()
{
    return QStringLiteral(QUORVANE_SYSTEM_FFMPEG);
}

QString system_ffprobe()
{
    return QStringLiteral(QUORVANE_SYSTEM_FFPROBE);
}

QByteArray read_bytes(const QString &path)
{
    QFile file(path);
    // An empty file and an unreadable one give the same answer.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool write_bytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // WriteOnly truncates, so no tail of a longer old file stays. The folder must exist already.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

bool make_clip(const QString &path, int width, int height, double seconds, const QStringList &extra)
{
    const QString duration = QString::number(seconds);
    // The defaults give "testsrc2=size=320x240:rate=25:duration=1", so about 25 frames. `extra`
    // stands after both inputs and before the path, which makes its options apply to the output.
    return run_ffmpeg(QStringList{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                  QStringLiteral("testsrc2=size=%1x%2:rate=25:duration=%3").arg(width).arg(height).arg(duration),
                                  QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                  QStringLiteral("sine=frequency=440:duration=%1").arg(duration),
                                  QStringLiteral("-shortest")}
                      + extra + QStringList{path});
}

bool make_audio_clip(const QString &path, double seconds)
{
    return run_ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                       QStringLiteral("sine=frequency=440:duration=%1").arg(seconds), path});
}

QString corpus_file(const QString &name)
{
    const QString path = QStringLiteral(QUORVANE_CORPUS_DIR) + QLatin1Char('/') + name;
    return QFileInfo::exists(path) ? path : QString();
}

QJsonObject probe_entries(const QString &path, const QString &entries)
{
    QProcess proc;
    proc.start(system_ffprobe(), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"), entries,
                                  QStringLiteral("-of"), QStringLiteral("json"), path});
    // The wait also fails when ffprobe could not be started; errorString() then tells why.
    if (!proc.waitForFinished(120000) || proc.exitStatus() != QProcess::NormalExit || proc.exitCode() != 0) {
        qWarning() << "ffprobe failed on" << path << ":" << proc.errorString() << proc.readAllStandardError();
        return {};
    }
    return QJsonDocument::fromJson(proc.readAllStandardOutput()).object();
}

ClipFacts probe_streams(const QString &path)
{
    QProcess proc;
    proc.start(system_ffprobe(), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                  QStringLiteral("stream=codec_type,codec_name,width,height,avg_frame_rate:format=duration"),
                                  QStringLiteral("-of"), QStringLiteral("json"), path});
    proc.waitForFinished(60000);
    ClipFacts facts;
    if (proc.exitCode() != 0)
        return facts;
    const QJsonObject report = QJsonDocument::fromJson(proc.readAllStandardOutput()).object();
    // ffprobe writes the duration as a JSON string, unlike width and height, hence the detour
    // through toString(). A missing one becomes 0.
    facts.duration = report.value(QStringLiteral("format")).toObject().value(QStringLiteral("duration")).toString().toDouble();
    const QJsonArray streams = report.value(QStringLiteral("streams")).toArray();
    for (const QJsonValue &value : streams) {
        const QJsonObject stream = value.toObject();
        const QString type = stream.value(QStringLiteral("codec_type")).toString();
        // Only the first stream of each type counts; later ones must not overwrite its facts.
        if (type == QLatin1String("video") && facts.video_codec.isEmpty()) {
            facts.video_codec = stream.value(QStringLiteral("codec_name")).toString();
            facts.width = stream.value(QStringLiteral("width")).toInt();
            facts.height = stream.value(QStringLiteral("height")).toInt();
            // The rate is a fraction: "30000/1001" gives about 29.97, while "0/0" leaves fps at 0.
            const QStringList rate = stream.value(QStringLiteral("avg_frame_rate")).toString().split(QLatin1Char('/'));
            if (rate.size() == 2 && rate[1].toDouble() > 0)
                facts.fps = rate[0].toDouble() / rate[1].toDouble();
        } else if (type == QLatin1String("audio") && facts.audio_codec.isEmpty()) {
            facts.audio_codec = stream.value(QStringLiteral("codec_name")).toString();
        }
    }
    // Set even when a type of stream is absent: an audio-only file has an empty video_codec and
    // size 0.
    facts.ok = true;
    return facts;
}

QString decode_errors(const QString &path)
{
    // The null muxer discards the decoded output, so at this log level only errors are printed.
    return tool_output(system_ffmpeg(), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin"),
                                         QStringLiteral("-i"), path, QStringLiteral("-f"), QStringLiteral("null"),
                                         QStringLiteral("-")})
        .trimmed();
}

int decoded_frames(const QString &path)
{
    // Standard output alone: the decoders' complaints come on standard error, before it.
    QProcess probe;
    probe.setStandardInputFile(QProcess::nullDevice());
    probe.setStandardErrorFile(QProcess::nullDevice());
    // -count_frames makes ffprobe decode the stream to fill nb_read_frames. The output format
    // drops section wrappers and key, leaving a bare number such as "25"; text that is no number
    // becomes 0.
    probe.start(system_ffprobe(), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"),
                                   QStringLiteral("-select_streams"), QStringLiteral("v:0"), QStringLiteral("-show_entries"),
                                   QStringLiteral("stream=nb_read_frames"), QStringLiteral("-of"),
                                   QStringLiteral("default=nw=1:nk=1"), path});
    probe.waitForFinished(120000);
    return probe.readAllStandardOutput().trimmed().toInt();
}
