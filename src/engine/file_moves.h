#pragma once

#include <QString>

// Moves a finished file to its name without ever replacing what is there: the check and
// the move are one step of the file system, so a file that appears at the name in the
// meantime is never overwritten.
enum class MoveResult { Moved, NameTaken, Failed };

// On Failed, `error` gets the system's description.
MoveResult move_without_replacing(const QString &from, const QString &to, QString *error = nullptr);
