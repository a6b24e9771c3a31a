/*
 * Condenses what an ffmpeg child prints, and the counts of a run, into what the user is shown. A
 * ProgressTracker remembers the highest percentage it has reported, so each conversion needs a
 * fresh one; the other functions keep no state.
 */
#include "transcode_report.h"

#include "batch_texts.h"
#include "line_splitter.h"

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
        // With a duration of 50 s, out_time_us=20000000 gives 40.0. The cap at 99 leaves 100 to
        // progress=end, which reports it even when the duration is unknown.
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

namespace {

// Python's idea of white space and line ends, which the tail rules follow: besides
// Qt's white space it counts the separators U+001C to U+001F.
bool is_tail_space(char32_t c)
{
    return QChar::isSpace(c) || (c >= 0x1c && c <= 0x1f);
}

// U+001F is missing here on purpose: it counts as white space above but ends no line.
bool is_line_boundary(char32_t c)
{
    return c == u'\n' || c == u'\r' || c == 0x0b || c == 0x0c || (c >= 0x1c && c <= 0x1e) || c == 0x85
           || c == 0x2028 || c == 0x2029;
}

} // namespace

// Works on whole code points, so that the cut cannot split a surrogate pair. Text of nothing but
// white space gives an empty string.
QString error_tail(const QString &stderrText)
{
    const QList<uint> text = stderrText.toUcs4();
    qsizetype end = text.size();
    while (end > 0 && is_tail_space(text[end - 1]))
        --end;
    qsizetype begin = 0;
    while (begin < end && is_tail_space(text[begin]))
        ++begin;
    qsizetype start = end;
    while (start > begin && !is_line_boundary(text[start - 1]))
        --start;
    // A last line of 300 code points keeps its final 120; a shorter one is kept whole.
    const qsizetype from = std::max(start, end - 120);
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(text.constData() + from), end - from);
}

QStringList last_error_lines(const QByteArray &stderrBytes, int count)
{
    LineSplitter splitter;
    QStringList lines = splitter.push(stderrBytes);
    lines += splitter.finish();
    // Blank lines at the end go first, or they would use up the count.
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    lines = lines.mid(std::max<qsizetype>(0, lines.size() - count));
    for (QString &line : lines) {
        if (line.size() > LineLimit)
            line = line.right(LineLimit);
    }
    return lines;
}

QString run_summary(int done, int failed, bool cancelled)
{
    // `done` includes the failed items: 5 done with 2 failed reports 3.
    QString summary = WorkerText::Summary.arg(done - failed);
    if (failed > 0)
        summary += WorkerText::SummaryFailed.arg(failed);
    if (cancelled)
        summary += WorkerText::SummaryCancelled;
    return summary;
}
