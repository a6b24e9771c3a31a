#include "run/output_verdict.h"

#include <algorithm>

OutputVerdict judge_output(const std::optional<ProbeResult> &output, const ExpectedOutput &expected,
                           bool pictureDecodes)
{
    if (!output || !output->duration)
        return {FailureCause::OutputUnreadable, {}};
    // The fallback probe tells the length alone; streams are judged where they are known.
    if (!output->streams.isEmpty()) {
        const auto count = [&](StreamFacts::Type type) { return count_streams(output->streams, type); };
        if (expected.video && count(StreamFacts::Type::Video) == 0)
            return {FailureCause::NoPicture, {}};
        if (count(StreamFacts::Type::Audio) < expected.audio)
            return {FailureCause::SoundMissing, {}};
    }
    if (!pictureDecodes)
        return {FailureCause::Undecodable, {}};
    const double got = *output->duration;
    if (expected.longest && got - *expected.longest > std::max(ExcessSeconds, ExcessShare * *expected.longest))
        return {FailureCause::TooLong, {}};
    // A frame that lasted a second in a slide show may end at its start in the output.
    const double tolerance = expected.duration ? std::max({ShortfallSeconds, ShortfallShare * *expected.duration,
                                                           expected.frameSeconds})
                                               : 0;
    if (expected.duration && *expected.duration - got > tolerance)
    {
        ItemNote note(ItemNote::Kind::SourceIncomplete);
        note.converted = got;
        note.expected = *expected.duration;
        return {std::nullopt, {note}};
    }
    // The source's sound was damaged, and its decoder dropped what it could not read.
    if (expected.soundInFull && sound_ends_early(output->streams))
        return {std::nullopt, {ItemNote(ItemNote::Kind::SourceDamaged)}};
    return {};
}
