/*
 * Sets and clears the thread's execution state, with a flag that makes repeated calls harmless.
 * Acquire, release and destruction belong on one thread, as clearing the state elsewhere leaves
 * the first thread's request standing.
 */
#include "platform/sleep_inhibitor.h"

#include "platform_log.h"

#include <windows.h>

struct SleepInhibitor::Private
{
    bool held = false;
};

SleepInhibitor::SleepInhibitor(const QString &)
    : d(std::make_unique<Private>())
{
}

SleepInhibitor::~SleepInhibitor()
{
    release();
}

void SleepInhibitor::acquire()
{
    if (d->held)
        return;
    // Applies to the calling thread until it is cleared there.
    d->held = SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED) != 0;
    // The flag stays false after a failure, so a later acquire() tries again.
    if (!d->held)
        qCWarning(lcPlatform) << "SetThreadExecutionState failed: error" << GetLastError();
}

void SleepInhibitor::release()
{
    if (!d->held)
        return;
    d->held = false;
    if (SetThreadExecutionState(ES_CONTINUOUS) == 0)
        qCWarning(lcPlatform) << "SetThreadExecutionState failed: error" << GetLastError();
}
