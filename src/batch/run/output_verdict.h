#pragma once

#include "plan/run_plan.h"

#include <QString>

#include <optional>

// What the check of a finished output found.
struct OutputVerdict
{
    bool ok = false;
    // For a good output, the note after "完成" (empty for a whole one); for a bad one, why.
    QString text;
};

// How much shorter than expected an output may be and still be whole: one frame of a
// changed rate, the audio's padding and the muxers' rounding stay well inside it.
constexpr double ShortfallSeconds = 0.5;
constexpr double ShortfallShare = 0.02;

// Judges a finished output by its probe (nothing when it could not be read) against
// what the plan expected, and, for a stream copy, by whether its picture decodes. Pure.
// Unreadable, or lacking its picture or a sound: bad. Clearly shorter than the source:
// good, with a note that the source seems incomplete.
OutputVerdict judge_output(const std::optional<ProbeResult> &output, const ExpectedOutput &expected,
                           bool pictureDecodes = true);
