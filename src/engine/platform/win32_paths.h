#pragma once

#include <QString>

// A path as Win32's wide functions take it past MAX_PATH: in its extended form, `\\?\C:\…`
// or `\\?\UNC\server\share\…`, once it is long enough to need it. That form is taken as
// it is written, so `path` is cleaned first; a relative path, one already extended and a
// device path are given back as they are, with Windows separators. Pure, so that both
// platforms test it.
QString win32_long_path(const QString &path);
