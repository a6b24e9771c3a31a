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

// Judges a finished output by its probe (nothing when it could not be read) against
// what the plan expected, and, for a stream copy, by whether its picture decodes. Pure.
// Unreadable, or lacking its picture or a sound: bad. Clearly shorter than the source:
// good, with a note that the source seems incomplete.
OutputVerdict judge_output(const std::optional<ProbeResult> &output, const ExpectedOutput &expected,
                           bool pictureDecodes = true);
