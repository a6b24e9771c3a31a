/*
 * Classifies the thread's current errno, so call it straight after the failure.
 */
#include "platform/write_errors.h"

#include <cerrno>

WriteError last_write_error()
{
    return write_error_of_errno(errno);
}
