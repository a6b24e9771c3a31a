/*
 * Sets up a tool's input, program and platform specifics, starts it, then hands the running child
 * to the platform code, either after blocking or from the started signal.
 */
#include "platform/child_process.h"
#include "platform/child_process_p.h"

#include <QProcess>

namespace {

void prepare(QProcess &proc, const QString &program, const QStringList &arguments, ChildInput input)
{
    if (input == ChildInput::None)
        proc.setStandardInputFile(QProcess::nullDevice());
    proc.setProgram(program);
    proc.setArguments(arguments);
    prepare_hidden_start(proc);
}

} // namespace

bool start_hidden(QProcess &proc, const QString &program, const QStringList &arguments)
{
    prepare(proc, program, arguments, ChildInput::None);
    proc.start();
    // -1 waits without a time limit.
    if (!proc.waitForStarted(-1))
        return false;
    adopt_started_child(proc);
    return true;
}

void start_hidden_async(QProcess &proc, const QString &program, const QStringList &arguments,
                        std::function<void()> onStarted, ChildInput input)
{
    prepare(proc, program, arguments, input);
    // Connected before start(), so that the signal cannot be missed; with proc as context, the
    // connection ends when proc is destroyed.
    QObject::connect(&proc, &QProcess::started, &proc, [&proc, onStarted = std::move(onStarted)] {
        adopt_started_child(proc);
        if (onStarted)
            onStarted();
    });
    proc.start();
}
