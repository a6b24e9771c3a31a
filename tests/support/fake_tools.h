#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// One call of a fake tool, as it logged itself; paths with "/" as the separator.
struct FakeCall
{
    qint64 pid = 0;
    QStringList args;
    QJsonObject startup; // how it was started, as it saw itself (Windows only)
    QString note; // $QUORVANE_FAKE_NOTE as it saw it
};

// Scripts for the fake ffmpeg and ffprobe that a test program carries beside itself,
// in a scratch folder that the fakes find through the environment.
class FakeTools
{
public:
    FakeTools();
    ~FakeTools();

    // Sets the script of "ffmpeg" or "ffprobe"; see fake_tool.cpp for the commands.
    void script(const QString &tool, const QString &text);
    // Removes the script, so the tool fails with exit code 2.
    void clear(const QString &tool);
    // The calls logged so far, oldest first.
    QList<FakeCall> calls(const QString &tool) const;
    void clear_log(const QString &tool);
    // What a call of ffmpeg was for: a conversion or a probe, or a row's frame (which
    // writes to "image2pipe").
    enum class Call { Other, Frame };
    // The process id of the first logged call of `tool` of that kind with `argument`
    // among its arguments; 0 when there is none.
    qint64 pid_for(const QString &tool, const QString &argument, Call kind = Call::Other) const;
    // How many lines of standard output the call with this process id has written so far.
    // A line may be in the pipe a moment before it is counted, never after.
    int lines_written(const QString &tool, qint64 pid) const;

private:
    QTemporaryDir m_dir;
};

// The start of an ffmpeg script whose listings offer OpenH264 and no filters.
extern const QString OpenH264Listing;

// Writes a small file at `path`, making its folders; returns the path.
QString make_file(const QString &path, const QByteArray &bytes = "x");

// The path of the built fake tool program.
QString fake_tool_program();

// True while a process with this id exists and has not stopped existing or turned zombie.
bool process_alive(qint64 pid);
// The state letter of a process: 'T' while it is stopped (suspended), another letter
// while it runs or sleeps, 'Z' when it has ended but is not reaped, 0 when it is gone.
char process_state(qint64 pid);
// True once the process has ended and left nothing behind: on POSIX no zombie either.
bool process_reaped(qint64 pid);
// The processor time a running process has used, in milliseconds; -1 when unknown.
qint64 process_cpu_ms(qint64 pid);
