#include "platform/file_moves.h"

#include "platform_log.h"
#include "platform/win32_paths.h"
#include "platform/write_errors.h"

#include <windows.h>

Result<MoveResult> move_without_replacing(const QString &from, const QString &to)
{
    // Without MOVEFILE_REPLACE_EXISTING the move fails when the name is taken.
    // A source folder mirrored below the output folder passes MAX_PATH easily.
    const std::wstring source = win32_long_path(from).toStdWString();
    const std::wstring target = win32_long_path(to).toStdWString();
    if (MoveFileExW(source.c_str(), target.c_str(), 0))
        return MoveResult::Moved;
    const DWORD code = GetLastError();
    if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS)
        return MoveResult::NameTaken;
    const QString reason = qt_error_string(int(code));
    qCWarning(lcPlatform) << "could not move" << from << "to" << to << ":" << reason;
    return Failure{reason, write_error_of_win32(quint32(code))};
}
