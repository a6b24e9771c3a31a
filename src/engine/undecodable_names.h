#pragma once

#include <QString>

#include <functional>

// How many entries of `folder` have names that the system's encoding cannot turn into
// text, among those whose name, read with stand-ins for the bad bytes, passes `counts`.
// Qt's own listing leaves such names out, and no path could reach them again. Always 0
// on Windows, whose names are text.
int count_undecodable_names(const QString &folder, const std::function<bool(const QString &name)> &counts);
