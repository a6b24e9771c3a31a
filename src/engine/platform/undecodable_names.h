#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// How many entries of `folder` have names that the system's encoding cannot turn into
// text, among those whose name, read with stand-ins for the bad bytes, passes `counts`.
// Qt's own listing leaves such names out, and no path could reach them again. Always 0
// on Windows, whose names are text.
int count_undecodable_names(const QString &folder, const std::function<bool(const QString &name)> &counts);

// The names the program was started with, after Qt took out its own options.
struct ProgramArguments
{
    QStringList names;
    int undecodable = 0; // names left out: the system's encoding cannot turn them into text
};

// Windows hands a program its arguments as text, so none are left out there; `argc`
// and `argv` are read elsewhere, where bytes that are not text would have turned into
// stand-ins that no path could reach. Call it once the application object exists.
ProgramArguments program_arguments(int argc, char **argv);
