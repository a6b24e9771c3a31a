#pragma once

#include "media/probe.h"
#include "tools/tools.h"
#include "process/tool_runner.h"

#include <QByteArray>
#include <QObject>

#include <optional>

class ToolRunner;
struct ToolOutcome;

// Asks ffprobe, or ffmpeg when ffprobe is missing or fails, what one file holds, without
// blocking the thread it lives on. Each tool gets a time limit.
class MediaProbe : public QObject
{
    Q_OBJECT

public:
    MediaProbe(QString path, ToolPaths tools, QObject *parent = nullptr);

    const QString &path() const { return m_path; }
    void set_time_limit(int ms) { m_limitMs = ms; }
    // Takes ffprobe's report as it stands: no sound's packets read for its rate, no
    // timeline for a length in doubt. Enough for a file this program has just written,
    // at one child.
    void set_report_only(bool reportOnly) { m_reportOnly = reportOnly; }

    // Emits finished() exactly once, after returning. Deleting the probe ends its child.
    void start();

signals:
    // Nothing when neither tool gave an answer; otherwise the result with the file size.
    void finished(const std::optional<ProbeResult> &result);

private:
    ToolRunner *run(const QString &program, const QStringList &arguments, bool readStandardError);
    void on_report(const ToolOutcome &outcome);
    void on_packets(const ToolOutcome &outcome);
    // A length the size cannot hold is read again from the packets' timestamps.
    void check_length(ProbeResult result);
    void add_hidden_leads(ProbeResult &result) const;
    void on_timeline(const ToolOutcome &outcome);
    void start_description();
    void on_description(const ToolOutcome &outcome);
    void finish(std::optional<ProbeResult> result);

    const QString m_path;
    const ToolPaths m_tools;
    int m_limitMs = ToolRunner::ReadingTimeLimitMs;
    bool m_reportOnly = false;
    QByteArray m_report; // read again once the rates of its sound are measured
    ProbeResult m_stated; // while its timeline is read
};
