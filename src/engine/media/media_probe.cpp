#include "media/media_probe.h"

#include "platform/file_times.h"
#include "media/mp4_file.h"
#include "media/packet_rates.h"
#include "media/stated_length.h"
#include "process/tool_runner.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

MediaProbe::MediaProbe(QString path, ToolPaths tools, QObject *parent)
    : QObject(parent)
    , m_path(std::move(path))
    , m_tools(std::move(tools))
{
}

void MediaProbe::start()
{
    if (m_tools.ffprobe.isEmpty()) {
        start_description();
        return;
    }
    ToolRunner *runner = run(m_tools.ffprobe, probe_report_arguments(m_path), false);
    connect(runner, &ToolRunner::finished, this, &MediaProbe::on_report);
}

ToolRunner *MediaProbe::run(const QString &program, const QStringList &arguments, bool readStandardError)
{
    auto *runner = new ToolRunner(this);
    runner->set_time_limit(m_limitMs);
    // The report is read from standard output, the description from standard error.
    runner->set_standard_output(readStandardError ? ToolRunner::Output::Discard : ToolRunner::Output::Collect);
    runner->set_standard_error(readStandardError ? ToolRunner::Output::Collect : ToolRunner::Output::Discard);
    connect(runner, &ToolRunner::finished, runner, &QObject::deleteLater);
    runner->start(program, arguments);
    return runner;
}

void MediaProbe::on_report(const ToolOutcome &outcome)
{
    std::optional<ProbeResult> result;
    if (outcome.succeeded())
        result = parse_probe_report(outcome.standardOutput);
    if (!result) {
        start_description();
        return;
    }
    if (m_reportOnly) {
        finish(result);
        return;
    }
    if (!lacks_audio_rate(*result)) {
        check_length(*result);
        return;
    }
    m_report = outcome.standardOutput;
    ToolRunner *runner = run(m_tools.ffprobe, audio_packet_arguments(m_path), false);
    connect(runner, &ToolRunner::finished, this, &MediaProbe::on_packets);
}

// The report stands as it was when the packets cannot be read.
void MediaProbe::on_packets(const ToolOutcome &outcome)
{
    const QHash<int, qint64> rates = outcome.succeeded() ? parse_packet_rates(outcome.standardOutput) : QHash<int, qint64>();
    if (const std::optional<ProbeResult> result = parse_probe_report(m_report, rates))
        check_length(*result);
    else
        finish(std::nullopt);
}

void MediaProbe::check_length(ProbeResult result)
{
    result.size = QFileInfo(m_path).size();
    if (result.format.quickTime)
        add_hidden_leads(result);
    const std::optional<int> stream = timeline_stream(result.streams);
    if (!stream || !stated_length_doubtful(result)) {
        finish(result);
        return;
    }
    m_stated = result;
    ToolRunner *runner = run(m_tools.ffprobe, timeline_arguments(m_path, *stream), false);
    connect(runner, &ToolRunner::finished, this, &MediaProbe::on_timeline);
}

// The timeline is believed where the clock jumped, where the fragments of a whole file
// end before its header said, or where the packets play well past the stated length.
// One that could not be read, or of a file cut off, which still states its whole length,
// leaves the stated length standing.
void MediaProbe::on_timeline(const ToolOutcome &outcome)
{
    const std::optional<Timeline> timeline = outcome.succeeded() ? parse_timeline(outcome.standardOutput) : std::nullopt;
    if (timeline && (timeline->jumps > 0 || plays_past(*timeline, m_stated) || mp4_file_is_whole_fragments(m_path)))
        finish(with_played_length(m_stated, *timeline));
    else
        finish(m_stated);
}

// ffprobe hides what an edit list hides; the movie box tells it, track by track in the
// order of the streams.
void MediaProbe::add_hidden_leads(ProbeResult &result) const
{
    const std::optional<ProbeResult> boxes = read_movie_facts(m_path);
    if (!boxes)
        return;
    for (StreamFacts &stream : result.streams) {
        if (stream.index >= 0 && stream.index < boxes->streams.size() && boxes->streams[stream.index].type == stream.type)
            stream.hiddenLead = boxes->streams[stream.index].hiddenLead;
    }
}

void MediaProbe::start_description()
{
    if (m_tools.ffmpeg.isEmpty()) {
        QMetaObject::invokeMethod(this, [this] { finish(std::nullopt); }, Qt::QueuedConnection);
        return;
    }
    ToolRunner *runner = run(m_tools.ffmpeg, {u"-hide_banner"_s, u"-i"_s, m_path}, true);
    connect(runner, &ToolRunner::finished, this, &MediaProbe::on_description);
}

void MediaProbe::on_description(const ToolOutcome &outcome)
{
    // ffmpeg exits with an error when asked only to describe its input; what it printed
    // still counts, unless it had to be killed.
    if (outcome.end != ToolOutcome::End::Finished)
        finish(std::nullopt);
    else
        finish(parse_input_description(QString::fromUtf8(outcome.standardError)));
}

void MediaProbe::finish(std::optional<ProbeResult> result)
{
    if (result) {
        const QFileInfo file(m_path);
        result->size = file.size();
        result->format.fileModified = file_modified(m_path);
    }
    emit finished(result);
}
