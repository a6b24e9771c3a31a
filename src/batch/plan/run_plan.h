#pragma once

#include "item_state.h"
#include "list/batch_item.h"
#include "plan/output_planner.h"
#include "command/presets.h"
#include "plan/run_capacity.h"
#include "session_types.h"
#include "tools/tools.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// What a finished output must hold, from the plan: checked before it takes its name.
struct ExpectedOutput
{
    bool video = false; // the moving picture
    int audio = 0; // sounds
    std::optional<double> duration; // seconds: the kept picture's, else the source's
    double frameSeconds = 0; // how long a frame of the kept picture lasts, on average; 0: unknown
    // For a stream copy, the source's length, which the output may not notably exceed;
    // nothing for an encode, which ends where its source ends.
    std::optional<double> longest = std::nullopt;
    QString videoCodec = {}; // the kept picture's codec, as ffprobe names it; empty: unknown
    // Every sound of the source lasts as long as its picture, as far as it tells: an
    // output whose sound ends well before its picture lost it on the way.
    bool soundInFull = false;
};

// How much shorter than its picture a sound may end before it counts as cut short.
constexpr double SoundShortfallSeconds = 1.0;
constexpr double SoundShortfallShare = 0.05;

// Whether a sound whose length `streams` tell ends before the moving picture's told
// length by more than the shortfall above.
bool sound_ends_early(const SourceFacts &streams);
// Whether the picture's length and some sound's are told, and no sound ends early.
bool sound_in_full(const SourceFacts &streams);

// One file of a run, settled at its start.
struct RunItem
{
    BatchItem file; // as the list had it at the start, with the id of its row
    QString plannedPath;
    // The ffmpeg arguments up to the output file, which is the temporary name reserved
    // when the item is written; empty when `refusal` says why the item cannot run.
    QStringList args;
    std::optional<ItemFailure> refusal; // why the item cannot run
    QList<ItemNote> notes; // what the output will not keep as it was, for its row
    qint64 expectedBitRate = 0; // see TranscodeCommand
    ExpectedOutput expected;
    TaskNeeds needs; // what its encode or rewrap is expected to take
};

// One run, made once at its start and never changed: the tools, what the engine offers,
// the settings, and every file with where it goes and the command that takes it there.
// The preview, the run and the completion box read this value.
struct RunPlan
{
    ToolPaths tools;
    EngineCapabilities engine;
    OutputSettings settings;
    QString root;
    RunCapacity capacity; // one child at a time unless the machine says more
    QList<RunItem> items;
};

// Everything a plan is made from.
struct PlanInputs
{
    QList<BatchItem> items;
    RunRequest request;
    ToolPaths tools;
    EngineCapabilities engine;
    RootDefaults defaults;
    MachineResources machine; // one core unless told
};

// Resolves the root, plans every output path (creating nothing) and builds every item's
// command. An item whose command cannot be built, or whose output would lie outside the
// root, carries its refusal and the others go on.
RunPlan make_run_plan(const PlanInputs &inputs, const PlanFileSystem &fs, PathFlavor flavor);
