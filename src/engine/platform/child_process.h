#pragma once

#include <QStringList>

#include <functional>

class QProcess;

// Everything that differs between Windows and POSIX about running the FFmpeg tools
// lives behind this header; call sites carry no platform conditionals.

// The file name of a tool program: "ffmpeg.exe" on Windows, "ffmpeg" elsewhere.
QString executable_file_name(const QString &tool);

// What a child reads on its standard input: nothing, or what the owner writes to it.
enum class ChildInput { None, Pipe };

// Starts `program` hidden: no console window, no visible window, nothing on standard
// input, and tied to this process so that it cannot outlive it. Blocks until the child
// has started or failed to; on failure `proc` carries the reason in errorString().
bool start_hidden(QProcess &proc, const QString &program, const QStringList &arguments);

// As start_hidden, without waiting: `onStarted` runs once the child has started and has
// been tied to this process (before that it must not be suspended); a failure arrives
// through the process's errorOccurred() signal. For callers that must never block.
void start_hidden_async(QProcess &proc, const QString &program, const QStringList &arguments,
                        std::function<void()> onStarted = {}, ChildInput input = ChildInput::None);

// Suspends, resumes and ends one running child from any thread. It holds its own
// reference to the process (a pidfd on Linux, a process handle on Windows), so it
// never signals an unrelated process that reused the id after the child was reaped.
// Where the system offers no such reference it signals the id, and only while the child
// is still running and not yet reaped. Each call says whether it reached the child, and
// a failure is logged. Not thread-safe by itself: the owner serialises calls.
class ChildControl
{
public:
    // How the child is referred to: a process reference where the system offers one,
    // otherwise its id (also to exercise that path where a reference exists).
    enum class Reference { Handle, ProcessId };

    explicit ChildControl(qint64 pid, Reference reference = Reference::Handle);
    ~ChildControl();
    ChildControl(const ChildControl &) = delete;
    ChildControl &operator=(const ChildControl &) = delete;

    bool suspend();
    bool resume();
    // Asks the child to end, suspended or not; a well-behaved tool closes its output.
    bool terminate();
    // Ends the child at once.
    bool kill();

private:
    qint64 m_pid;
    qintptr m_handle;
    bool m_suspended = false;
};
