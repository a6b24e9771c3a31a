#pragma once

#include "process/line_splitter.h"

#include <QByteArray>
#include <QMetaType>
#include <QObject>
#include <QProcess>
#include <QTimer>

#include <memory>

class ChildControl;

// How one run of a tool ended.
struct ToolOutcome
{
    enum class End {
        Finished, // ended by itself, or by a kill that is not one of the ends below
        FailedToStart,
        TimedOut, // killed at its time limit
        Stopped, // ended on request, by itself within the grace period or killed after it
        Abandoned, // killed, and still not gone a while later: left to be reaped when it goes
    };

    End end = End::FailedToStart;
    bool crashed = false; // ended by a signal or killed, so no exit code of its own
    int exitCode = -1;
    QByteArray standardOutput; // when collected
    QByteArray standardError; // when collected: the last StandardErrorKept bytes
    QString errorString; // why it did not start

    bool started() const { return end != End::FailedToStart; }
    bool succeeded() const { return end == End::Finished && !crashed && exitCode == 0; }
};
Q_DECLARE_METATYPE(ToolOutcome)

// Runs one tool hidden, tied to this program, without blocking the thread it lives on,
// and reports one outcome. Every deadline of the child is kept here: its time limit,
// and the grace period of a stop, after which it is killed; a killed child that does
// not go is given up on. Requests made before the child has started apply once it has.
// Every timeout, kill and failed start is logged.
class ToolRunner : public QObject
{
    Q_OBJECT

public:
    enum class Output { Collect, Lines, Discard };
    static constexpr qsizetype StandardErrorKept = 1024 * 1024;
    // How long a killed child may take to go before it is given up on.
    static constexpr int AbandonAfterMs = 10 * 1000;
    // The time limit of a child that reads a file or lists what ffmpeg offers: far more
    // than a healthy one takes, so that only a hung one reaches it.
    static constexpr int ReadingTimeLimitMs = 30 * 1000;

    explicit ToolRunner(QObject *parent = nullptr);
    // A child still running is killed and reaped once it has gone, without waiting here.
    ~ToolRunner() override;

    void set_time_limit(int ms) { m_limitMs = ms; } // 0: none
    void set_standard_output(Output mode) { m_stdoutMode = mode; }
    void set_standard_error(Output mode) { m_stderrMode = mode; } // Collect or Discard
    // What the tool reads on its standard input as a request to end that lets it finish
    // its output (ffmpeg takes "q"), the same on every system; a stop then writes it
    // rather than asking the system to end the child.
    void set_end_request(const QByteArray &input) { m_endRequest = input; }

    // Emits finished() exactly once, always after returning; an empty program counts as
    // one that cannot be started.
    void start(const QString &program, const QStringList &arguments);
    qint64 process_id() const;
    bool running() const;
    // Holds and releases the child; nothing once a stop has been asked for.
    void suspend();
    void resume();
    // Asks the child to end, suspended or not, and kills it `graceMs` later; 0 kills at
    // once. The outcome says it was stopped.
    void stop(int graceMs);
    // Kills the child and waits up to `ms` for it to be gone, without reporting anything
    // more; for an owner that is going away. True when no child is left running.
    bool kill_and_forget(int ms);

signals:
    void started();
    // Complete lines of standard output, in the Lines mode.
    void output_lines(const QStringList &lines);
    void finished(const ToolOutcome &outcome);

private:
    void on_started();
    void on_ready_stdout();
    void on_ready_stderr();
    void on_finished();
    void on_error(QProcess::ProcessError error);
    void kill(const char *why);
    void abandon();
    // Lets go of a child that is still running: it is killed and reaped once it has gone.
    void let_go();
    void finish();

    QString m_program;
    QByteArray m_endRequest;
    int m_limitMs = 0;
    Output m_stdoutMode = Output::Collect;
    Output m_stderrMode = Output::Discard;
    QProcess *m_proc = nullptr;
    std::unique_ptr<ChildControl> m_control;
    QTimer m_limit;
    QTimer m_grace;
    QTimer m_abandon;
    LineSplitter m_lines;
    ToolOutcome m_outcome;
    bool m_started = false;
    bool m_timedOut = false;
    bool m_abandoned = false;
    bool m_suspendWanted = false;
    bool m_stopWanted = false;
    bool m_done = false;
};
