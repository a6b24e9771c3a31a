#include "fake_tools.h"

#include <QFile>

char process_state(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    const int close = text.lastIndexOf(')');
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
