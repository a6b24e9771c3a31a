#pragma once

#include "platform/machine_resources.h"

#include <QtGlobal>

// What a run may give its ffmpeg children at once: shares of the processor, one for
// each two cores, and memory.
struct RunCapacity
{
    int shares = 1;
    qint64 memory = 0; // bytes; 0: no bound known
};

// What one child is expected to take: the shares it keeps busy by itself, and memory.
struct ChildNeeds
{
    int shares = 1;
    qint64 memory = 0;
};

// The capacity of a run on this machine: a share for each two cores, at least two
// wherever there are two cores and at most eight, and three quarters of the memory
// available now.
RunCapacity run_capacity(const MachineResources &machine);

// What a child converting a source of this picture size needs. A child of a small or
// middling picture keeps one to two cores busy, one of 1080p nearly two and takes two
// shares, one of 4K or more four.
ChildNeeds child_needs(int width, int height);

// Whether one more child needing `need` may start while `running` children hold `held`
// between them. The first always may, whatever it needs.
bool may_start_another(const RunCapacity &capacity, int running, const ChildNeeds &held, const ChildNeeds &need);
