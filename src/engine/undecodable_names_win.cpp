/*
 * Answers 0 without reading the folder or calling the filter.
 */
#include "undecodable_names.h"

int count_undecodable_names(const QString &, const std::function<bool(const QString &name)> &)
{
    return 0;
}
