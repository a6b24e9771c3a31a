#pragma once

#include "platform/machine_resources.h"

#include <QList>
#include <QtGlobal>

// What a run may give its ffmpeg children at once: shares of the processor, one for
// each two cores, and memory.
struct RunCapacity
{
    int shares = 1;
    qint64 memory = 0; // bytes; 0: no bound known
};

// What one task of an item's life is expected to take while it runs: the shares of the
// processor it keeps busy by itself, memory, and whether it works at the disk's speed
// (a rewrap: two at once would only take turns at the disk).
struct TaskNeeds
{
    int shares = 1;
    qint64 memory = 0;
    bool disk = false;
};

// The capacity of a run on this machine: a share for each two cores, at least two
// wherever there are two cores and at most eight, and three quarters of the memory
// available now.
RunCapacity run_capacity(const MachineResources &machine);

// What an encode of a source of this picture size needs. A child of a small or middling
// picture keeps one to two cores busy, one of 1080p nearly two and takes two shares, one
// of 4K or more four.
TaskNeeds encode_needs(int width, int height);

// What a rewrap needs, whatever the picture: the disk, and next to nothing of the
// processor, so that it runs beside the checks of the files before it.
TaskNeeds rewrap_needs();

// What the check of a finished output needs: a core where it decodes a copy's picture;
// next to nothing where it reads what the output holds.
TaskNeeds check_needs(bool decodes);

// Whether one more task needing `next` may start beside the `running` ones. The first
// always may, whatever it needs; on a machine of one share, nothing runs beside it, so
// that items end in list order.
bool may_start_another(const RunCapacity &capacity, const QList<TaskNeeds> &running, const TaskNeeds &next);
