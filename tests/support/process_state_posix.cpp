/*
 * Reads a process's state letter and its CPU time out of /proc/<pid>/stat, opening the file afresh
 * on each call.
 */
#include "fake_tools.h"

#include <QFile>

#include <unistd.h>

char process_state(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    const int close = text.lastIndexOf(')');
    // The name may itself hold ')', hence the search from the end: in "7 (a) b) S 1" the state S
    // sits two bytes past the last one.
    return close >= 0 && close + 2 < text.size() ? text.at(close + 2) : 0;
}

bool process_alive(qint64 pid)
{
    const char state = process_state(pid);
    return state != 0 && state != 'Z' && state != 'X';
}

bool process_reaped(qint64 pid)
{
    return process_state(pid) == 0;
}

qint64 process_cpu_ms(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // After the name in parentheses: state is field 3, utime and stime fields 14 and 15.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    // fields[0] is field 3, so field 14 is fields[11].
    if (fields.size() < 13)
        return -1;
    const long ticks = sysconf(_SC_CLK_TCK);
    return (fields[11].toLongLong() + fields[12].toLongLong()) * 1000 / ticks;
}
