#include "platform/child_process.h"
#include "platform/child_process_p.h"
#include "platform_log.h"

#include <QProcess>
#include <QString>

#include <windows.h>

QString executable_file_name(const QString &tool)
{
    return tool + QStringLiteral(".exe");
}

namespace {

// One kill-on-close job for the whole program: when the last handle to it closes, at
// exit or at a crash, Windows ends every child still in it.
HANDLE child_job()
{
    static const HANDLE job = [] {
        HANDLE h = CreateJobObjectW(nullptr, nullptr);
        if (!h) {
            qCWarning(lcPlatform) << "CreateJobObject failed: error" << GetLastError();
            return h;
        }
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION info = {};
        info.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        if (!SetInformationJobObject(h, JobObjectExtendedLimitInformation, &info, sizeof(info)))
            qCWarning(lcPlatform) << "SetInformationJobObject failed: error" << GetLastError();
        return h;
    }();
    return job;
}

using NtProcessCall = LONG(NTAPI *)(HANDLE);

NtProcessCall ntdll_call(const char *name)
{
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    // Through a generic function pointer: GetProcAddress's own type does not match.
    return ntdll ? reinterpret_cast<NtProcessCall>(reinterpret_cast<void (*)()>(GetProcAddress(ntdll, name)))
                 : nullptr;
}

bool report(bool ok, const char *what, qint64 pid)
{
    if (!ok)
        qCWarning(lcPlatform) << what << "failed for process" << pid << ": error" << GetLastError();
    return ok;
}

} // namespace

void prepare_hidden_start(QProcess &proc)
{
    // Qt sets the standard-handle flag itself: OR ours in so the pipes keep working.
    // The child starts suspended and runs only once it is in the job, so that it never
    // runs for a moment outside it.
    proc.setCreateProcessArgumentsModifier([](QProcess::CreateProcessArguments *args) {
        args->flags |= CREATE_NO_WINDOW | CREATE_SUSPENDED;
        args->startupInfo->dwFlags |= STARTF_USESHOWWINDOW;
        args->startupInfo->wShowWindow = SW_HIDE;
    });
}

void adopt_started_child(QProcess &proc)
{
    static const NtProcessCall ntResume = ntdll_call("NtResumeProcess");
    const qint64 pid = proc.processId();
    const HANDLE process =
        OpenProcess(PROCESS_SET_QUOTA | PROCESS_TERMINATE | PROCESS_SUSPEND_RESUME, FALSE, DWORD(pid));
    if (!report(process != nullptr, "OpenProcess", pid)) {
        // Without a handle it can be neither placed nor resumed: end it through Qt.
        proc.kill();
        return;
    }
    const HANDLE job = child_job();
    if (job)
        report(AssignProcessToJobObject(job, process), "AssignProcessToJobObject", pid);
    // A child that cannot be resumed would wait for ever: end it rather.
    if (!report(ntResume && ntResume(process) >= 0, "resume after start", pid))
        TerminateProcess(process, 1);
    CloseHandle(process);
}

ChildControl::ChildControl(qint64 pid, Reference)
    : m_pid(pid)
    , m_handle(reinterpret_cast<qintptr>(
          OpenProcess(PROCESS_SUSPEND_RESUME | PROCESS_TERMINATE | SYNCHRONIZE, FALSE, DWORD(pid))))
{
}

ChildControl::~ChildControl()
{
    if (m_handle)
        CloseHandle(reinterpret_cast<HANDLE>(m_handle));
}

bool ChildControl::suspend()
{
    // Suspensions nest on Windows: suspend only once.
    static const NtProcessCall ntSuspend = ntdll_call("NtSuspendProcess");
    if (m_suspended)
        return true;
    if (!report(m_handle && ntSuspend && ntSuspend(reinterpret_cast<HANDLE>(m_handle)) >= 0, "suspend", m_pid))
        return false;
    m_suspended = true;
    return true;
}

bool ChildControl::resume()
{
    static const NtProcessCall ntResume = ntdll_call("NtResumeProcess");
    if (!m_suspended)
        return true;
    if (!report(m_handle && ntResume && ntResume(reinterpret_cast<HANDLE>(m_handle)) >= 0, "resume", m_pid))
        return false;
    m_suspended = false;
    return true;
}

bool ChildControl::terminate()
{
    // A console tool has no window to receive a close request: end it outright.
    return kill();
}

bool ChildControl::kill()
{
    return report(m_handle && TerminateProcess(reinterpret_cast<HANDLE>(m_handle), 1), "terminate", m_pid);
}
