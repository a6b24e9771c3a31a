/*
 * Pairs Qt's processor count with the physical memory now available; a failed memory query leaves
 * 0, meaning unknown.
 */
#include "platform/machine_resources.h"

#include "platform_log.h"

#include <QThread>

#include <windows.h>

MachineResources machine_resources()
{
    MEMORYSTATUSEX status{};
    // Windows refuses the call unless the size is filled in first.
    status.dwLength = sizeof(status);
    qint64 available = 0;
    if (GlobalMemoryStatusEx(&status))
        available = qint64(status.ullAvailPhys);
    else
        qCWarning(lcPlatform) << "GlobalMemoryStatusEx failed with error" << GetLastError();
    return {QThread::idealThreadCount(), available};
}
