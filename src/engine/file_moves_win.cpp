/*
 * Moves a file with a single Win32 call and tells a taken name from other failures by the error
 * code.
 */
#include "file_moves.h"

#include <QDir>

#include <windows.h>

MoveResult move_without_replacing(const QString &from, const QString &to, QString *error)
{
    // Without MOVEFILE_REPLACE_EXISTING the move fails when the name is taken.
    const std::wstring source = QDir::toNativeSeparators(from).toStdWString();
    const std::wstring target = QDir::toNativeSeparators(to).toStdWString();
    // Without MOVEFILE_COPY_ALLOWED either, a move to another volume fails instead of copying.
    if (MoveFileExW(source.c_str(), target.c_str(), 0))
        return MoveResult::Moved;
    const DWORD code = GetLastError();
    if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS)
        return MoveResult::NameTaken;
    if (error)
        *error = qt_error_string(int(code));
    return MoveResult::Failed;
}
