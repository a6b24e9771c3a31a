#include "run/output_check.h"

#include "command/check_command.h"
#include "run/decode_errors.h"
#include "media/matroska_file.h"
#include "media/media_probe.h"
#include "media/mp4_file.h"
#include "process/tool_runner.h"

OutputCheck::OutputCheck(QString path, ToolPaths tools, ExpectedOutput expected, const OutputSettings &settings,
                         QObject *parent)
    : QObject(parent)
    , m_path(std::move(path))
    , m_tools(std::move(tools))
    , m_expected(expected)
    , m_streamCopy(settings.streamCopy)
    , m_container(settings.container)
{
}

void OutputCheck::start()
{
    if (m_streamCopy && m_expected.video)
        decode();
    else
        m_decodes = true;
    // Starting ffprobe costs more than reading the file's head a few times over: a whole
    // output, as nearly all are, is told by its movie box or its Matroska head alone.
    // Anything else (an element missing or cut short, a track or time lacking, another
    // container) is left for the probe to tell.
    const std::optional<ProbeResult> facts = facts_read_in_process();
    if (judge_output(facts, m_expected).whole()) {
        QMetaObject::invokeMethod(this, [this, facts] { on_probed(facts); }, Qt::QueuedConnection);
        return;
    }
    probe();
}

std::optional<ProbeResult> OutputCheck::facts_read_in_process() const
{
    if (m_container.quickTime)
        return read_movie_facts(m_path);
    if (m_container.is_matroska()) {
        const std::optional<MatroskaHead> head = read_matroska_head(m_path);
        return head ? matroska_facts(*head) : std::nullopt;
    }
    return std::nullopt;
}

void OutputCheck::probe()
{
    auto *probe = new MediaProbe(m_path, m_tools, this);
    probe->set_report_only(true);
    connect(probe, &MediaProbe::finished, this, &OutputCheck::on_probed);
    connect(probe, &MediaProbe::finished, probe, &QObject::deleteLater);
    probe->start();
}

// A damaged source copies without a word: its picture is decoded where players start,
// and the first decoding error fails it; and its key frames to the end, a sample of the
// whole that costs a read of the file (a seek into a clip of one key frame would decode
// all of it up to there), where as many errors as a damaged stretch gives fail it. A
// file cut off shows in its length.
void OutputCheck::decode()
{
    auto *decoder = new ToolRunner(this);
    // A long film's key frames take longer than a probe: the limit grows with its length.
    decoder->set_time_limit(copy_decode_check_limit_ms(m_expected.duration, m_expected.videoCodec));
    decoder->set_standard_output(ToolRunner::Output::Discard);
    decoder->set_standard_error(ToolRunner::Output::Collect);
    connect(decoder, &ToolRunner::finished, this, &OutputCheck::on_decoded);
    connect(decoder, &ToolRunner::finished, decoder, &QObject::deleteLater);
    decoder->start(m_tools.ffmpeg, copy_decode_check_arguments(m_path, DecodedSeconds, m_expected.videoCodec));
}

void OutputCheck::on_probed(const std::optional<ProbeResult> &output)
{
    m_probed = true;
    m_output = output;
    judge();
}

void OutputCheck::on_decoded(const ToolOutcome &outcome)
{
    m_decodes = outcome.succeeded() && !decoded_start_failed(outcome.standardError)
                && count_decode_errors(outcome.standardError) < DamageThreshold;
    judge();
}

void OutputCheck::judge()
{
    if (m_probed && m_decodes)
        emit finished(judge_output(m_output, m_expected, *m_decodes));
}
