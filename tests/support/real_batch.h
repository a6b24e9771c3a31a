#pragma once

#include "plan/run_plan.h"
#include "platform/machine_resources.h"

#include <QStringList>

// Files listed and probed as the window lists them, planned and run with the tools
// beside the test program.

// The custom preset's stream copy into `container`.
PresetChoice copy_into(Container container);

// The list's item for a file, with the probe's answer.
BatchItem probed_item(ItemId id, const QString &path);

// The plan's inputs for these files, each probed, with the tools and what their ffmpeg
// offers.
PlanInputs probed_inputs(const QStringList &sources, const RunRequest &request);

// What a run of a batch left.
struct BatchResult
{
    QStringList outputs; // the planned paths, one per item
    QStringList messages; // each item's status at its end, in the order they ended
    QString summary; // empty when the run did not start or did not end in time
    int mostAtOnce = 0; // the most ffmpeg children converting at one time
    // "started N" as item N starts converting, "ended N" once it is checked and named
    // (N from 0, in list order), in the order they came.
    QStringList events;
};

// Runs the files as the window runs them: listed and probed by the batch's list, started
// through its gate with every question answered yes, and run by its run control on
// `machine` (one core unless told), turning the event loop until the run ends.
BatchResult run_batch(const QStringList &sources, const RunRequest &request, const MachineResources &machine = {});
