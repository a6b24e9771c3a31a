#include "run/output_verdict.h"

#include <algorithm>

namespace {

// A sound that ends well before the picture beside it: the source's sound was damaged,
// and its decoder dropped what it could not read.
bool sound_cut_short(const SourceFacts &output)
{
    const auto picture = std::find_if(output.cbegin(), output.cend(), [](const StreamFacts &stream) {
        return stream.type == StreamFacts::Type::Video && !stream.attachedPicture && stream.duration;
    });
    if (picture == output.cend())
        return false;
    const double shortfall = std::max(SoundShortfallSeconds, SoundShortfallShare * *picture->duration);
    return std::any_of(output.cbegin(), output.cend(), [&](const StreamFacts &stream) {
        return stream.type == StreamFacts::Type::Audio && stream.duration
               && *picture->duration - *stream.duration > shortfall;
    });
}

} // namespace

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
    if (expected.soundInFull && sound_cut_short(output->streams))
        return {std::nullopt, {ItemNote(ItemNote::Kind::SourceDamaged)}};
    return {};
}
