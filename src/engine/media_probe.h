#pragma once

#include "probe.h"

#include <QObject>
#include <QProcess>
#include <QTimer>

#include <optional>

// Asks ffprobe, or ffmpeg when ffprobe is missing or fails, what one file holds, without
// blocking the thread it lives on: the children run while the event loop turns. Each
// tool gets a time limit; a child still running then is killed and reaped.
class MediaProbe : public QObject
{
    Q_OBJECT

public:
    static constexpr int DefaultTimeLimitMs = 30 * 1000;

    explicit MediaProbe(QString path, QObject *parent = nullptr);
    // A child still running is killed; it is reaped once it has gone, without waiting
    // here, since a child stuck in a stalled read may take its time to go.
    ~MediaProbe() override;

    const QString &path() const { return m_path; }
    void set_time_limit(int ms) { m_limitMs = ms; }

    // Emits finished() exactly once, possibly before returning when no tool is there.
    void start();

signals:
    // Nothing when neither tool gave an answer; otherwise the result with the file size.
    void finished(const std::optional<ProbeResult> &result);

private:
    enum class Stage { Report, Description };

    void run(Stage stage, const QString &program, const QStringList &arguments);
    void on_tool_finished();
    void start_description();
    void finish(std::optional<ProbeResult> result);

    const QString m_path;
    int m_limitMs = DefaultTimeLimitMs;
    Stage m_stage = Stage::Report;
    bool m_timedOut = false;
    QProcess *m_proc = nullptr;
    QTimer m_limit;
};
