/*
 * Reports nothing undecodable and takes the arguments from Qt, minus the program's name.
 */
#include "platform/undecodable_names.h"

#include <QCoreApplication>

int count_undecodable_names(const QString &, const std::function<bool(const QString &name)> &)
{
    return 0;
}

ProgramArguments program_arguments(int, char **)
{
    return {QCoreApplication::arguments().mid(1), 0};
}
