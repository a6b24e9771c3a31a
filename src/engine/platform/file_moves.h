#pragma once

#include "result.h"

#include <QString>

// Moves a finished file to its name without ever replacing what is there: the check and
// the move are one step of the file system, so a file that appears at the name in the
// meantime is never overwritten.
enum class MoveResult { Moved, NameTaken };

// Fails with the system's description, which is logged as well.
Result<MoveResult> move_without_replacing(const QString &from, const QString &to);
