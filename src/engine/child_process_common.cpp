/*
 * Starts a child between two platform hooks, blocking until it runs or fails to start.
 */
#include "child_process.h"
#include "child_process_p.h"

#include <QProcess>

bool start_hidden(QProcess &proc, const QString &program, const QStringList &arguments)
{
    // A child reading standard input meets end of file at once instead of waiting.
    proc.setStandardInputFile(QProcess::nullDevice());
    proc.setProgram(program);
    proc.setArguments(arguments);
    prepare_hidden_start(proc);
    proc.start();
    if (!proc.waitForStarted(-1))
        return false;
    adopt_started_child(proc);
    return true;
}
