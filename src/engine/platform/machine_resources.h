#pragma once

#include <QtGlobal>

// What this machine offers the children of a run now.
struct MachineResources
{
    int cores = 1; // those this process may run on
    qint64 availableMemory = 0; // bytes that can be had without swapping; 0 when unknown
};

MachineResources machine_resources();
