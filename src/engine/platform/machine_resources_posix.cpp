#include "platform/machine_resources.h"

#include "platform_log.h"

#include <QFile>
#include <QThread>

#include <unistd.h>

namespace {

// MemAvailable counts the page cache that can be reclaimed, which free memory does not.
qint64 available_memory()
{
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    if (meminfo.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : meminfo.readAll().split('\n')) {
            if (line.startsWith("MemAvailable:"))
                return line.mid(13).trimmed().split(' ').value(0).toLongLong() * 1024;
        }
    }
    const long pages = sysconf(_SC_AVPHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages < 0 || pageSize < 0) {
        qCWarning(lcPlatform) << "the available memory is unknown";
        return 0;
    }
    return qint64(pages) * pageSize;
}

} // namespace

MachineResources machine_resources()
{
    // Qt counts the processors this process is allowed on, not all the machine has.
    return {QThread::idealThreadCount(), available_memory()};
}
