#include "run/output_verdict.h"

#include "batch_texts.h"
#include "format.h"

#include <algorithm>

OutputVerdict judge_output(const std::optional<ProbeResult> &output, const ExpectedOutput &expected,
                           bool pictureDecodes)
{
    if (!output || !output->duration)
        return {false, WorkerText::OutputUnreadable};
    // The fallback probe tells the length alone; streams are judged where they are known.
    if (!output->streams.isEmpty()) {
        const auto count = [&](StreamFacts::Type type) {
            return std::count_if(output->streams.cbegin(), output->streams.cend(), [type](const StreamFacts &stream) {
                return stream.type == type && !stream.attachedPicture;
            });
        };
        if (expected.video && count(StreamFacts::Type::Video) == 0)
            return {false, WorkerText::OutputWithoutPicture};
        if (count(StreamFacts::Type::Audio) < expected.audio)
            return {false, WorkerText::OutputWithoutSound};
    }
    if (!pictureDecodes)
        return {false, WorkerText::OutputUndecodable};
    const double got = *output->duration;
    if (expected.duration && *expected.duration - got > std::max(ShortfallSeconds, ShortfallShare * *expected.duration))
        return {true, WorkerText::SourceIncomplete.arg(format_duration(got), format_duration(*expected.duration))};
    return {true, {}};
}
