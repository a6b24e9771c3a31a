#pragma once

#include <QtGlobal>

// Names a file of the list: stays with its row for the row's life and is never given to
// another row. The probes, the frames and the run report by it.
using ItemId = quint64;
