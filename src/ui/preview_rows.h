#pragma once

#include "run_spec.h"

#include <QStringList>

// The preview of a run, with its first file as the example; `encoder` names the H.264
// encoder that the run will use.
QStringList preview_rows(const RunSpec &spec, const QString &encoder);
