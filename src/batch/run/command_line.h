#pragma once

#include "path_rules.h"

#include <QStringList>

// A command as one line that can be pasted and run: for a POSIX shell, each argument
// that needs it in single quotes; for Windows' cmd, in double quotes by the rules that
// programs use to split their command line. Free of I/O.
QString command_line_text(const QStringList &command, PathFlavor flavor);
