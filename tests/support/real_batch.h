#pragma once

#include "plan/run_plan.h"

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
    QString summary; // empty when the plan failed or the run did not end in time
    int mostAtOnce = 0; // the most ffmpeg children converting at one time
    // "started N" as item N's ffmpeg starts, "ended N" once it is checked and named (N
    // from 0, in list order), in the order they came.
    QStringList events;
};

// Plans the inputs onto the disk and runs them, turning the event loop until the run
// ends.
BatchResult run_batch(const PlanInputs &inputs);
