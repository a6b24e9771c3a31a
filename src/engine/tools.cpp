/*
 * Finds the FFmpeg tools beside the program and picks the H.264 encoder from ffmpeg's own listing.
 * Both tool paths and the encoder sit in process-wide caches behind one mutex, which is held only
 * to read or write them, not while the disk is searched or ffmpeg runs. detect_h264_encoder() gets
 * its path from get_ffmpeg(), hands the listing to choose_h264_encoder() and stores the choice
 * through remember_h264_encoder(). A miss or failure is not stored, so the next call tries again.
 */
#include "tools.h"

#include "child_process.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// Process-wide caches: filled at most once, only with a found value, never cleared.
// The encoder name and its strict flag live in one struct so they move as one unit.
QMutex cacheMutex;
QString ffmpegPath;
QString ffprobePath;
H264Encoder h264Encoder;

// `cache` must be one of the globals guarded by cacheMutex. Two threads that both miss will both
// search, and the later one writes its result.
QString cached_tool(QString &cache, const QString &name)
{
    {
        QMutexLocker lock(&cacheMutex);
        if (!cache.isEmpty())
            return cache;
    }
    const QString found = find_ffmpeg_tool(name);
    if (!found.isEmpty()) {
        QMutexLocker lock(&cacheMutex);
        cache = found;
    }
    return found;
}

} // namespace

H264Encoder cached_h264_encoder()
{
    QMutexLocker lock(&cacheMutex);
    return h264Encoder;
}

void remember_h264_encoder(const H264Encoder &encoder)
{
    QMutexLocker lock(&cacheMutex);
    // The first choice stays: a thread that finishes its listing later cannot replace an encoder
    // that callers may already be using.
    if (!h264Encoder.found())
        h264Encoder = encoder;
}

QString get_app_dir()
{
    return QCoreApplication::applicationDirPath();
}

QString find_ffmpeg_tool(const QString &name)
{
    const QDir appDir(get_app_dir());
    const QString file = executable_file_name(name);
    // Where tool names carry no ".exe", "ffmpeg" beside the program is also the name of
    // the tools folder; that folder is never the tool.
    const QString toolsFolder = appDir.filePath(u"ffmpeg"_s);
    for (const QString &candidate : {u"ffmpeg/bin/"_s + file, u"ffmpeg/"_s + file, file}) {
        const QString path = appDir.filePath(candidate);
        if (QFileInfo::exists(path) && !(path == toolsFolder && QFileInfo(path).isDir()))
            return QDir::toNativeSeparators(path);
    }
    return {};
}

QString get_ffmpeg()
{
    return cached_tool(ffmpegPath, u"ffmpeg"_s);
}

QString get_ffprobe()
{
    return cached_tool(ffprobePath, u"ffprobe"_s);
}

std::optional<H264Encoder> choose_h264_encoder(const QString &listing)
{
    // Order is preference: libopenh264 wins over h264_mf wherever each stands in the listing, and
    // both win over the generic name below.
    const QString lower = listing.toLower();
    if (lower.contains("libopenh264"_L1))
        return H264Encoder{u"libopenh264"_s, false};
    if (lower.contains("h264_mf"_L1))
        return H264Encoder{u"h264_mf"_s, false};

    static const QRegularExpression lineBreak(u"\r\n|\r|\n"_s);
    static const QRegularExpression videoLine(u"^\\s*V"_s, QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression h264Word(u"\\bh264\\b"_s, QRegularExpression::UseUnicodePropertiesOption);
    for (const QString &line : listing.split(lineBreak)) {
        if (videoLine.match(line).hasMatch() && h264Word.match(line).hasMatch() && !line.contains("libx264"_L1))
            return H264Encoder{u"h264"_s, true};
    }
    return std::nullopt;
}

H264Encoder detect_h264_encoder()
{
    if (const H264Encoder cached = cached_h264_encoder(); cached.found())
        return cached;

    const QString ffmpeg = get_ffmpeg();
    if (ffmpeg.isEmpty())
        return {};

    QProcess proc;
    proc.setStandardErrorFile(QProcess::nullDevice());
    if (!start_hidden(proc, ffmpeg, {u"-hide_banner"_s, u"-encoders"_s}))
        return cached_h264_encoder();
    // -1 sets no time limit, so the calling thread blocks until ffmpeg exits.
    proc.waitForFinished(-1);
    if (proc.exitStatus() != QProcess::NormalExit || proc.exitCode() != 0)
        return cached_h264_encoder();

    const std::optional<H264Encoder> choice = choose_h264_encoder(QString::fromUtf8(proc.readAllStandardOutput()));
    if (choice)
        remember_h264_encoder(*choice);
    // Reads the cache back instead of returning `choice`, so that a thread which lost the race
    // reports the encoder that was kept.
    return cached_h264_encoder();
}
