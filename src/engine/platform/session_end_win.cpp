/*
 * Registers the reason with Windows on construction and withdraws it on destruction. Both must run
 * on the thread that created the window, or Windows refuses them.
 */
#include "platform/session_end.h"
#include "platform_log.h"

#include <windows.h>

SessionEndHold::SessionEndHold(quintptr window, const QString &reason)
    : m_window(window)
{
    m_held = ShutdownBlockReasonCreate(reinterpret_cast<HWND>(window), reinterpret_cast<LPCWSTR>(reason.utf16()));
    if (!m_held)
        qCWarning(lcPlatform) << "ShutdownBlockReasonCreate failed: error" << GetLastError();
}

SessionEndHold::~SessionEndHold()
{
    // A registration that failed has nothing to withdraw.
    if (m_held && !ShutdownBlockReasonDestroy(reinterpret_cast<HWND>(m_window)))
        qCWarning(lcPlatform) << "ShutdownBlockReasonDestroy failed: error" << GetLastError();
}
