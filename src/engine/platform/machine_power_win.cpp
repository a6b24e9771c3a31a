/*
 * Asks Windows directly for sleep or shutdown and reports the outcome by signal. The system calls
 * run inside the method itself, but their results are posted to the event loop, so a receiver
 * hears nothing until control returns there. Shutdown first enables a privilege on the process
 * token; a failure there skips the shutdown call and supplies the reason for the refusal.
 */
#include "platform/machine_power.h"

#include "engine_texts.h"
#include "platform_log.h"

#include <QMetaObject>

#include <windows.h>

#include <powrprof.h>

namespace {

// Shutting down needs the privilege that every interactive user holds, enabled first.
bool enable_shutdown_privilege(DWORD *error)
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
        *error = GetLastError();
        return false;
    }
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    // A failed lookup skips the adjustment, and the error read below is then the lookup's own.
    bool enabled = LookupPrivilegeValueW(nullptr, L"SeShutdownPrivilege", // SE_SHUTDOWN_NAME
                                          &privileges.Privileges[0].Luid)
                   && AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
    // AdjustTokenPrivileges succeeds without the privilege; only the last error tells.
    *error = GetLastError();
    enabled = enabled && *error == ERROR_SUCCESS;
    // Closed only after the error was read, since this call could overwrite it.
    CloseHandle(token);
    return enabled;
}

class WindowsPower : public MachinePower
{
public:
    void query_abilities() override
    {
        PowerAbilities abilities;
        // Power-off is offered without a check; a missing privilege shows only when the request is
        // made.
        abilities.powerOff = true;
        abilities.sleep = IsPwrSuspendAllowed() != FALSE;
        if (!abilities.sleep)
            abilities.sleepWhyNot = EngineText::SleepUnsupported;
        // The values are copied into the lambda. With this object as context, the queued call is
        // dropped if the object is destroyed first.
        QMetaObject::invokeMethod(
            this, [this, abilities] { emit abilities_known(abilities); }, Qt::QueuedConnection);
    }

    void request(PowerAction action) override
    {
        DWORD error = ERROR_SUCCESS;
        bool done = false;
        if (action == PowerAction::PowerOff) {
            // InitiateShutdownW returns its error code rather than setting the last error, so the
            // result is stored and compared in one step. If the privilege step fails, its error
            // stays in the variable.
            done = enable_shutdown_privilege(&error)
                   && (error = InitiateShutdownW(nullptr, nullptr, 0, SHUTDOWN_POWEROFF,
                                                 SHTDN_REASON_MAJOR_APPLICATION | SHTDN_REASON_MINOR_OTHER
                                                     | SHTDN_REASON_FLAG_PLANNED))
                          == ERROR_SUCCESS;
        } else {
            // Returns once the machine has woken again.
            done = SetSuspendState(FALSE, FALSE, FALSE) != FALSE;
            // Read before the logging below, which may make system calls of its own.
            if (!done)
                error = GetLastError();
        }
        if (!done)
            qCWarning(lcPlatform) << "the machine would not" << (action == PowerAction::PowerOff ? "shut down" : "sleep")
                                  << ": error" << error;
        const QString reason = done ? QString() : qt_error_string(int(error));
        QMetaObject::invokeMethod(
            this,
            [this, action, done, reason] {
                if (done)
                    emit accepted(action);
                else
                    emit refused(action, reason);
            },
            Qt::QueuedConnection);
    }
};

} // namespace

std::unique_ptr<MachinePower> make_machine_power(const QString &)
{
    return std::make_unique<WindowsPower>();
}
