#pragma once

#include "result.h"

#include <QtGlobal>

#include <system_error>

// The kind of a failed write, from the system's own code rather than its words, which
// come in the user's language and differ between systems. Pure but for
// last_write_error().

// From an errno value.
WriteError write_error_of_errno(int code);
// From a Windows error code (GetLastError).
WriteError write_error_of_win32(quint32 code);
// From a standard error code: the system's own category carries this platform's codes.
WriteError write_error_of(const std::error_code &code);
// The calling thread's last error, read at once after the call that failed.
WriteError last_write_error();
