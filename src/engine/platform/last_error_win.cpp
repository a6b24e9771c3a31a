/*
 * Classifies the thread's last Win32 error; call it straight after the failure.
 */
#include "platform/write_errors.h"

#include <windows.h>

WriteError last_write_error()
{
    return write_error_of_win32(quint32(GetLastError()));
}
