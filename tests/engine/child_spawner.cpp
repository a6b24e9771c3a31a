// Starts the program given on the command line as a hidden child, prints the child's
// process id and then waits to be killed: a stand-in for a program that dies while its
// tool is still running.
#include "platform/child_process.h"

#include <QCoreApplication>
#include <QProcess>
#include <QThread>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return 2;
    QProcess proc;
    if (!start_hidden(proc, args.takeFirst(), args))
        return 1;
    std::printf("%lld\n", proc.processId());
    std::fflush(stdout);
    for (;;)
        QThread::sleep(1);
}
