#pragma once

#include "machine_resources.h"

#include <QtGlobal>

// How many ffmpeg children a run may keep going at once, and how much memory they may
// take together.
struct RunCapacity
{
    int children = 1;
    qint64 memory = 0; // bytes; 0: no bound known
};

// The capacity of a run on this machine: one child for each two cores (one encode of a
// small or middling picture uses one to two cores however many there are), at least two
// wherever there are two cores and at most eight, and three quarters of the memory
// available now.
RunCapacity run_capacity(const MachineResources &machine);

// The memory one child is expected to take to convert a source of this picture size.
qint64 child_memory(int width, int height);

// Whether one more child needing `need` bytes may start while `running` children hold
// `held` bytes. The first always may, whatever it needs.
bool may_start_another(const RunCapacity &capacity, int running, qint64 held, qint64 need);
