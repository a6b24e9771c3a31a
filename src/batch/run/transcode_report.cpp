/*
 * Reads ffmpeg's output, progress lines into percentages and standard error into its last lines,
 * and words the closing summary of a run.
 */
#include "run/transcode_report.h"

#include "batch_texts.h"
#include "process/line_splitter.h"

#include <algorithm>

using namespace Qt::StringLiterals;

ProgressTracker::ProgressTracker(double durationSeconds)
    : m_durationUs(durationSeconds * 1000000.0)
{
}

std::optional<double> ProgressTracker::feed(const QString &rawLine)
{
    const QString line = rawLine.trimmed();
    if (line.startsWith("out_time_us="_L1)) {
        bool ok = false;
        const qlonglong us = line.mid(line.indexOf(u'=') + 1).toLongLong(&ok);
        if (!ok || m_durationUs <= 0)
            return std::nullopt;
        // With a duration of 200 s, out_time_us=50000000 gives 25. Repeated or falling values are
        // dropped below, so 99 is reported at most once.
        const double pct = std::min(99.0, double(us) / m_durationUs * 100.0);
        if (pct <= m_last)
            return std::nullopt;
        m_last = pct;
        return pct;
    }
    if (line == "progress=end"_L1)
        return 100.0;
    return std::nullopt;
}


QStringList last_error_lines(const QByteArray &stderrBytes, int count)
{
    LineSplitter splitter;
    QStringList lines = splitter.push(stderrBytes);
    lines += splitter.finish();
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    // The max keeps the start at 0 when there are fewer lines than asked for.
    lines = lines.mid(std::max<qsizetype>(0, lines.size() - count));
    for (QString &line : lines) {
        if (line.size() > LineLimit)
            line = line.right(LineLimit);
    }
    return lines;
}

QString run_summary(int done, int failed, bool cancelled)
{
    // The done count includes the failed items: 5 done with 2 failed reads as 3 successes.
    QString summary = WorkerText::Summary.arg(done - failed);
    if (failed > 0)
        summary += WorkerText::SummaryFailed.arg(failed);
    if (cancelled)
        summary += WorkerText::SummaryCancelled;
    return summary;
}
