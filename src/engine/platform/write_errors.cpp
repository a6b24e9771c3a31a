/*
 * Maps errno values and Win32 codes onto one set of write errors; codes without a case become
 * Other. The Win32 numbers are spelled out here, so that mapping also compiles without the Windows
 * headers.
 */
#include "platform/write_errors.h"

#include <cerrno>

namespace {

// Windows' codes, named as winerror.h names them.
constexpr quint32 ErrorAccessDenied = 5;
constexpr quint32 ErrorWriteProtect = 19;
constexpr quint32 ErrorHandleDiskFull = 39;
constexpr quint32 ErrorDiskFull = 112;
constexpr quint32 ErrorFilenameExceedRange = 206;
constexpr quint32 ErrorDiskQuotaExceeded = 1295;

} // namespace

WriteError write_error_of_errno(int code)
{
    switch (code) {
    case EROFS:
        return WriteError::ReadOnlyVolume;
    case EACCES:
    case EPERM:
        return WriteError::NoPermission;
    case ENAMETOOLONG:
        return WriteError::NameTooLong;
    case ENOSPC:
#ifdef EDQUOT
    // Guarded because not each platform defines it; a used-up quota counts as a full disk.
    case EDQUOT:
#endif
        return WriteError::DiskFull;
    default:
        return WriteError::Other;
    }
}

WriteError write_error_of_win32(quint32 code)
{
    switch (code) {
    case ErrorWriteProtect:
        return WriteError::ReadOnlyVolume;
    case ErrorAccessDenied:
        return WriteError::NoPermission;
    case ErrorFilenameExceedRange:
        return WriteError::NameTooLong;
    case ErrorDiskFull:
    case ErrorHandleDiskFull:
    case ErrorDiskQuotaExceeded:
        return WriteError::DiskFull;
    default:
        return WriteError::Other;
    }
}

WriteError write_error_of(const std::error_code &code)
{
#ifdef Q_OS_WIN
    // The number alone is ambiguous on Windows: 5 is access denied as a Win32 code but EIO as an
    // errno, which would give Other. The category tells which table applies.
    if (code.category() == std::system_category())
        return write_error_of_win32(quint32(code.value()));
#endif
    return write_error_of_errno(code.value());
}
