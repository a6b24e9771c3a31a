#pragma once

#include "line_splitter.h"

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
    bool started = false;
    bool timedOut = false;
    bool crashed = false; // ended by a signal or killed, so no exit code of its own
    int exitCode = -1;
    QByteArray standardOutput; // when collected
    QByteArray standardError; // when collected: the last StandardErrorKept bytes
    QString errorString; // why it did not start

    bool succeeded() const { return started && !timedOut && !crashed && exitCode == 0; }
};
Q_DECLARE_METATYPE(ToolOutcome)

// Runs one tool hidden, tied to this program, without blocking the thread it lives on,
// and reports one outcome. A time limit, when set, is kept here: a child still running
// then is killed and reaped, and the outcome says it timed out. Every timeout and every
// failed start is logged.
class ToolRunner : public QObject
{
    Q_OBJECT

public:
    enum class Output { Collect, Lines, Discard };
    static constexpr qsizetype StandardErrorKept = 1024 * 1024;

    explicit ToolRunner(QObject *parent = nullptr);
    // A child still running is killed and reaped once it has gone, without waiting here.
    ~ToolRunner() override;

    void set_time_limit(int ms) { m_limitMs = ms; } // 0: none
    void set_standard_output(Output mode) { m_stdoutMode = mode; }
    void set_standard_error(Output mode) { m_stderrMode = mode; } // Collect or Discard

    // Emits finished() exactly once, always after returning; an empty program counts as
    // one that cannot be started.
    void start(const QString &program, const QStringList &arguments);
    // Suspends, resumes and ends the running child; null before it has started and
    // after it has ended.
    ChildControl *control() const { return m_control.get(); }
    qint64 process_id() const;
    // Ends the child at once; finished() follows.
    void kill();
    // Ends the child at once and waits up to `ms` for it to be gone, which a killed child
    // takes moments for; finished() comes before this returns if it has. True when no
    // child is left running.
    bool kill_and_wait(int ms);

signals:
    void started();
    // Complete lines of standard output, in the Lines mode.
    void output_lines(const QStringList &lines);
    void finished(const ToolOutcome &outcome);

private:
    void on_ready_stdout();
    void on_ready_stderr();
    void on_finished();
    void on_error(QProcess::ProcessError error);
    void finish();

    QString m_program;
    int m_limitMs = 0;
    Output m_stdoutMode = Output::Collect;
    Output m_stderrMode = Output::Discard;
    QProcess *m_proc = nullptr;
    std::unique_ptr<ChildControl> m_control;
    QTimer m_limit;
    LineSplitter m_lines;
    ToolOutcome m_outcome;
    bool m_done = false;
};
