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

// Splits a byte stream into UTF-8 lines ending at LF, CR or CR LF; a partial last line
// waits for more bytes or for finish().
class LineSplitter
{
public:
    QStringList push(const QByteArray &bytes);
    QStringList finish();

private:
    QByteArray m_pending;
};

// The reason shown for a failed transcode: the last 120 characters of the last line of
// standard error; empty when it holds nothing but white space.
QString error_tail(const QString &stderrText);

// "处理完成：成功 N 个", with the failures and "（已取消）" when they apply.
QString run_summary(int done, int failed, bool cancelled);

// The per-item messages.
namespace WorkerText {
using namespace Qt::StringLiterals;
inline const QString Done = u"完成"_s;
inline const QString Cancelled = u"已取消"_s;
inline const QString ArgsFailed = u"参数构建失败: "_s;
inline const QString Failed = u"转码失败: "_s;
inline const QString Crashed = u"转码异常: "_s;
inline const QString UnknownError = u"未知错误"_s;
inline const QString NoOutput = u"未生成输出文件"_s;
inline const QString NotExited = u"ffmpeg 在 10 秒内未退出，已强制结束"_s;
} // namespace WorkerText
