/*
 * Describes one media file by running up to two child processes in turn, driven by signals.
 * ffprobe's JSON report comes first; a missing tool, a failed or timed-out run or an unreadable
 * report leads to ffmpeg's printed description. Both stages share the process pointer, timer and
 * timeout flag, which run() sets anew.
 */
#include "media_probe.h"

#include "child_process.h"
#include "tools.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

MediaProbe::MediaProbe(QString path, QObject *parent)
    : QObject(parent)
    , m_path(std::move(path))
{
    m_limit.setSingleShot(true);
    connect(&m_limit, &QTimer::timeout, this, [this] {
        // Set before the kill, so that on_tool_finished() discards partial output when the killed
        // child's exit arrives.
        m_timedOut = true;
        m_proc->kill();
    });
}

MediaProbe::~MediaProbe()
{
    if (!m_proc || m_proc->state() == QProcess::NotRunning)
        return;
    // Without the disconnect the child's exit would call into a destroyed object; without the
    // unparenting, QObject's destructor would delete the process, whose own destructor waits for
    // the child.
    m_proc->disconnect(this);
    m_proc->setParent(nullptr);
    connect(m_proc, &QProcess::finished, m_proc, &QObject::deleteLater);
    m_proc->kill();
}

void MediaProbe::start()
{
    const QString ffprobe = get_ffprobe();
    if (ffprobe.isEmpty()) {
        start_description();
        return;
    }
    run(Stage::Report, ffprobe,
        {u"-v"_s, u"error"_s, u"-show_entries"_s, u"format=duration:stream=codec_type,width,height,r_frame_rate"_s,
         u"-of"_s, u"json"_s, m_path});
}

void MediaProbe::start_description()
{
    const QString ffmpeg = get_ffmpeg();
    if (ffmpeg.isEmpty()) {
        finish(std::nullopt);
        return;
    }
    run(Stage::Description, ffmpeg, {u"-hide_banner"_s, u"-i"_s, m_path});
}

void MediaProbe::run(Stage stage, const QString &program, const QStringList &arguments)
{
    m_stage = stage;
    m_timedOut = false;
    // Deferred, because run() can be reached from a signal of this very process.
    if (m_proc)
        m_proc->deleteLater();
    m_proc = new QProcess(this);
    // The report is read from standard output, the description from standard error.
    if (stage == Stage::Report)
        m_proc->setStandardErrorFile(QProcess::nullDevice());
    else
        m_proc->setStandardOutputFile(QProcess::nullDevice());
    connect(m_proc, &QProcess::finished, this, &MediaProbe::on_tool_finished);
    // A child that never started emits no finished(). Other errors are passed over: a crash emits
    // finished() too and would be handled twice.
    connect(m_proc, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            on_tool_finished();
    });
    // Started before the child, so that a failure reported during the start can still stop it.
    m_limit.start(m_limitMs);
    start_hidden_async(*m_proc, program, arguments);
}

void MediaProbe::on_tool_finished()
{
    m_limit.stop();
    const bool started = m_proc->error() != QProcess::FailedToStart;
    if (m_stage == Stage::Report) {
        std::optional<ProbeResult> result;
        if (started && !m_timedOut && m_proc->exitStatus() == QProcess::NormalExit && m_proc->exitCode() == 0)
            result = parse_probe_report(m_proc->readAllStandardOutput());
        if (result)
            finish(result);
        else
            start_description();
        return;
    }
    // ffmpeg exits with an error when asked only to describe its input; what it printed
    // still counts, unless it had to be killed.
    if (!started || m_timedOut)
        finish(std::nullopt);
    else
        finish(parse_input_description(QString::fromUtf8(m_proc->readAllStandardError())));
}

void MediaProbe::finish(std::optional<ProbeResult> result)
{
    if (result)
        result->size = QFileInfo(m_path).size();
    emit finished(result);
}
