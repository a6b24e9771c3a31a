#pragma once

#include "plan/run_plan.h"

#include <QStringList>

// The preview of a run, with its first file as the example.
QStringList preview_rows(const RunPlan &plan);
