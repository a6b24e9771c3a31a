#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// Turns ffmpeg's "-progress" lines into the percentages to report for one item: only
// rising values, capped at 99 until ffmpeg says "progress=end", which reports 100.
class ProgressTracker
{
public:
    explicit ProgressTracker(double durationSeconds);
    // The percentage to report for this line, if any.
    std::optional<double> feed(const QString &line);

private:
    double m_durationUs;
    double m_last = 0.0;
};

// The last `count` lines of standard error, the last one whether or not a line end
// closes it, without the blank lines at its end; a line longer than LineLimit keeps its
// last LineLimit characters.
QStringList last_error_lines(const QByteArray &stderrBytes, int count);
constexpr int LineLimit = 1000;

// "处理完成：成功 N 个", with the failures and "（已取消）" when they apply.
QString run_summary(int done, int failed, bool cancelled);
