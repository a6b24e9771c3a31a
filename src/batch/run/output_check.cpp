#include "run/output_check.h"

#include "media_probe.h"
#include "tool_runner.h"

using namespace Qt::StringLiterals;

OutputCheck::OutputCheck(QString path, ToolPaths tools, ExpectedOutput expected, bool streamCopy, QObject *parent)
    : QObject(parent)
    , m_path(std::move(path))
    , m_tools(std::move(tools))
    , m_expected(expected)
    , m_streamCopy(streamCopy)
{
}

void OutputCheck::start()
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
    if (!streams.ok || !m_streamCopy || !m_expected.video) {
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
