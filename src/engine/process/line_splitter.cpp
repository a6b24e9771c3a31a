#include "process/line_splitter.h"

QStringList LineSplitter::push(const QByteArray &bytes)
{
    m_pending += bytes;
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < m_pending.size(); ++i) {
        const char c = m_pending[i];
        if (c != '\n' && c != '\r')
            continue;
        // A CR at the very end may be the first half of CR LF: wait for the next byte.
        if (c == '\r' && i + 1 == m_pending.size())
            break;
        lines << QString::fromUtf8(m_pending.mid(start, i - start));
        if (c == '\r' && m_pending[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    m_pending.remove(0, start);
    return lines;
}

QStringList LineSplitter::finish()
{
    QStringList lines = push("\n");
    m_pending.clear();
    return lines;
}
