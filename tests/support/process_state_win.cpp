/*
 * Answers the same process questions through Win32 handles, giving the state as a Linux-style
 * letter: 'Z' for ended, 'T' for wholly suspended, 'R' otherwise and 0 where the process cannot be
 * opened. The alive and reaped checks rest on that letter, while CPU time is read separately from
 * the process times.
 */
#include "fake_tools.h"

#include <windows.h>
#include <tlhelp32.h>

namespace {

// Whether every thread of the process is suspended. A thread's suspend count is read
// by suspending it once more and resuming it at once.
bool all_threads_suspended(DWORD pid)
{
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return false;
    THREADENTRY32 entry;
    entry.dwSize = sizeof(entry);
    int threads = 0;
    int suspended = 0;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        // A thread snapshot covers the whole system whatever pid it is given, so the owner is
        // compared here.
        if (entry.th32OwnerProcessID != pid)
            continue;
        const HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME, FALSE, entry.th32ThreadID);
        if (!thread)
            continue;
        ++threads;
        const DWORD before = SuspendThread(thread);
        // On failure there is nothing to resume, and the thread counts as not suspended, which
        // makes the final answer false.
        if (before != DWORD(-1)) {
            ResumeThread(thread);
            suspended += before > 0 ? 1 : 0;
        }
        CloseHandle(thread);
    }
    CloseHandle(snapshot);
    // Without the first test, a process with no thread that could be opened would pass as
    // suspended, 0 being equal to 0.
    return threads > 0 && suspended == threads;
}

} // namespace

char process_state(qint64 pid)
{
    const HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | SYNCHRONIZE, FALSE, DWORD(pid));
    if (!process)
        return 0;
    DWORD code = 0;
    const bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    CloseHandle(process);
    if (!running)
        return 'Z';
    return all_threads_suspended(DWORD(pid)) ? 'T' : 'R';
}

bool process_alive(qint64 pid)
{
    const char state = process_state(pid);
    return state != 0 && state != 'Z';
}

bool process_reaped(qint64 pid)
{
    // Windows has no zombies: a process that has ended leaves nothing to reap.
    return !process_alive(pid);
}

qint64 process_cpu_ms(qint64 pid)
{
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    if (!process)
        return -1;
    FILETIME created, exited, kernel, user;
    const bool ok = GetProcessTimes(process, &created, &exited, &kernel, &user);
    CloseHandle(process);
    if (!ok)
        return -1;
    const auto ms = [](const FILETIME &time) {
        // FILETIME counts steps of 100 ns, so 25000000 becomes 2500 ms.
        return ((qint64(time.dwHighDateTime) << 32) | time.dwLowDateTime) / 10000;
    };
    return ms(kernel) + ms(user);
}
