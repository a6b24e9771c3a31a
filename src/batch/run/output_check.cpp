#include "run/output_check.h"

#include "media_probe.h"
#include "platform_log.h"
#include "run/mp4_boxes.h"
#include "tool_runner.h"

#include <QFile>
#include <QtEndian>

using namespace Qt::StringLiterals;

namespace {

// A movie box larger than this (hours of many tracks) is left to the probe.
constexpr qint64 MostMovieBytes = 64LL * 1024 * 1024;

// The movie box of an MP4 or MOV file, found among its top-level boxes; nothing when it
// has none, or none that fits.
std::optional<QByteArray> read_movie_box(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcPlatform) << "could not open" << path << ":" << file.errorString();
        return std::nullopt;
    }
    const qint64 fileSize = file.size();
    qint64 at = 0;
    while (at + 8 <= fileSize && file.seek(at)) {
        const QByteArray header = file.read(16);
        if (header.size() < 8)
            return std::nullopt;
        qint64 size = qFromBigEndian<quint32>(header.constData());
        if (size == 1 && header.size() == 16)
            size = qint64(qFromBigEndian<quint64>(header.constData() + 8));
        else if (size == 0)
            size = fileSize - at;
        if (size < 8 || size > fileSize - at)
            return std::nullopt;
        if (header.mid(4, 4) == "moov") {
            if (size > MostMovieBytes || !file.seek(at))
                return std::nullopt;
            QByteArray movie = file.read(size);
            return movie.size() == size ? std::optional(movie) : std::nullopt;
        }
        at += size;
    }
    return std::nullopt;
}

} // namespace

OutputCheck::OutputCheck(QString path, ToolPaths tools, ExpectedOutput expected, const OutputSettings &settings,
                         QObject *parent)
    : QObject(parent)
    , m_path(std::move(path))
    , m_tools(std::move(tools))
    , m_expected(expected)
    , m_streamCopy(settings.streamCopy)
    , m_quickTime(settings.container.quickTime)
{
}

void OutputCheck::start()
{
    // Starting ffprobe costs more than reading the movie box a few times over: a whole
    // output, as nearly all are, is told by the box alone. Anything else (a box missing
    // or cut short, a track or time lacking) is left for the probe to tell.
    if (m_quickTime) {
        const std::optional<QByteArray> movie = read_movie_box(m_path);
        const std::optional<ProbeResult> facts = movie ? mp4_movie_facts(*movie) : std::nullopt;
        if (judge_output(facts, m_expected).whole()) {
            QMetaObject::invokeMethod(this, [this, facts] { on_probed(facts); }, Qt::QueuedConnection);
            return;
        }
    }
    probe();
}

void OutputCheck::probe()
{
    auto *probe = new MediaProbe(m_path, m_tools, this);
    connect(probe, &MediaProbe::finished, this, &OutputCheck::on_probed);
    connect(probe, &MediaProbe::finished, probe, &QObject::deleteLater);
    probe->start();
}

void OutputCheck::on_probed(const std::optional<ProbeResult> &output)
{
    m_output = output;
    const OutputVerdict streams = judge_output(m_output, m_expected);
    if (streams.failure || !m_streamCopy || !m_expected.video) {
        emit finished(streams);
        return;
    }
    // A damaged source copies without a word: its picture is decoded where players
    // start, and the first decoding error fails it. Its end is not decoded: a seek there
    // lands between the key frames of codecs that do not mark theirs (WMV in Matroska),
    // and a file cut off shows in its length.
    const QString seconds = QString::number(DecodedSeconds);
    auto *decoder = new ToolRunner(this);
    decoder->set_time_limit(MediaProbe::DefaultTimeLimitMs);
    decoder->set_standard_output(ToolRunner::Output::Collect);
    decoder->set_standard_error(ToolRunner::Output::Discard);
    connect(decoder, &ToolRunner::finished, this, &OutputCheck::on_decoded);
    connect(decoder, &ToolRunner::finished, decoder, &QObject::deleteLater);
    decoder->start(m_tools.ffmpeg, {u"-v"_s, u"error"_s, u"-xerror"_s, u"-nostdin"_s, u"-t"_s, seconds, u"-i"_s, m_path,
                                    u"-map"_s, u"0:v:0"_s, u"-f"_s, u"null"_s, u"-"_s});
}

void OutputCheck::on_decoded(const ToolOutcome &outcome)
{
    emit finished(judge_output(m_output, m_expected, outcome.succeeded()));
}
