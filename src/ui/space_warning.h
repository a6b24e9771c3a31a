#pragma once

#include "plan/space_check.h"

#include <QList>
#include <QString>

// The warning's text: each disk that may run out, with the estimate and its free space,
// then what the user can do.
QString space_warning_text(const QList<SpaceShortfall> &shortfalls);
