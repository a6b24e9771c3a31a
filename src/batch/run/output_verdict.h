#pragma once

#include "item_state.h"
#include "plan/run_plan.h"

#include <optional>

// What the check of a finished output found.
struct OutputVerdict
{
    std::optional<FailureCause> failure; // why the output is bad; nothing for a good one
    QList<ItemNote> notes; // what the row of a good output should know of it

    bool whole() const { return !failure && notes.isEmpty(); }
};

// How much shorter than expected an output may be and still be whole: one frame of a
// changed rate, the audio's padding and the muxers' rounding stay well inside it; a
// source of longer frames allows one of them.
constexpr double ShortfallSeconds = 0.5;
constexpr double ShortfallShare = 0.02;

// How much longer than its source a copy may be: the muxers' rounding and a last
// frame's length stay well inside it; the frames a trim had hidden do not.
constexpr double ExcessSeconds = 1.0;
constexpr double ExcessShare = 0.1;

// Judges a finished output by its probe (nothing when it could not be read) against
// what the plan expected, and, for a stream copy, by whether its picture decodes. Pure.
// Unreadable, lacking its picture or a sound, or a copy clearly longer than its source
// (the frames before a trim, a sound out of step): bad. Clearly shorter than the source:
// good, with a note that the source seems incomplete.
OutputVerdict judge_output(const std::optional<ProbeResult> &output, const ExpectedOutput &expected,
                           bool pictureDecodes = true);
