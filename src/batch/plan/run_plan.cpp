/*
 * Settles a whole run before anything is converted: make_run_plan() works out the settings,
 * capacity and root once, plans the output paths for the full list, then builds a command for each
 * source. Output paths pair with sources by index. Each item leaves the loop either with a
 * refusal, chosen by the first case that applies, or with arguments, notes and the expectations
 * its output is checked against. The helpers above it answer single questions for that chain, and
 * the sound functions compare the stream lengths a source states.
 */
#include "plan/run_plan.h"

#include "command/transcode_command.h"
#include "failure_reason.h"

#include <algorithm>

namespace {

// The picture the output would keep, or its only sounds, where this ffmpeg cannot
// identify them: said as what they are in every mode, before any child, rather than as
// damage or as a container's limit.
std::optional<ItemFailure> unidentified(const TranscodeCommand &command, const SourceFacts &streams)
{
    const auto unknown = [&streams](StreamFacts::Type type) {
        return std::find_if(streams.cbegin(), streams.cend(), [type](const StreamFacts &stream) {
            // ffprobe names the container's code of every stream it sees ("[0][0][0][0]"
            // where there is none), and the codec of every one it can identify.
            return stream.type == type && !stream.attachedPicture && stream.codec.isEmpty()
                   && !stream.codecTag.isEmpty();
        });
    };
    // An empty codec beside a kept picture is what points to an unidentified stream; a source
    // whose picture was identified skips the search.
    if (command.keepsVideo && command.videoCodec.isEmpty()) {
        if (const auto video = unknown(StreamFacts::Type::Video); video != streams.cend())
            return unidentified_stream(*video);
    }
    // Sound counts here only when nothing else would be kept, so an unidentified sound beside a
    // kept picture refuses nothing.
    if (!command.keepsVideo && command.keptAudio == 0) {
        if (const auto sound = unknown(StreamFacts::Type::Audio); sound != streams.cend())
            return unidentified_stream(*sound);
    }
    return std::nullopt;
}

// Each note is added only when its flag or count is set, so a command with none of them yields an
// empty list. The container goes in upper case, "mp4" as "MP4".
QList<ItemNote> done_notes(const TranscodeCommand &command, const OutputSettings &settings)
{
    using Kind = ItemNote::Kind;
    QList<ItemNote> notes;
    if (command.toneMappingUnavailable)
        notes << ItemNote{Kind::NoToneMapping};
    const LeftOut &left = command.leftOut;
    const QString container = settings.container.extension.toUpper();
    if (left.audio > 0)
        notes << ItemNote{Kind::AudioUnreadable, left.audio};
    if (command.encodedAudio > 0)
        notes << ItemNote{Kind::AudioEncoded, command.encodedAudio, container};
    if (left.subtitles > 0)
        notes << ItemNote{Kind::SubtitlesLeftOut, left.subtitles, container};
    if (left.cover)
        notes << ItemNote{Kind::CoverLeftOut, 0, container};
    if (left.videos > 0)
        notes << ItemNote{Kind::VideosLeftOut, left.videos};
    if (left.attachments > 0)
        notes << ItemNote{Kind::AttachmentsLeftOut, left.attachments, container};
    if (left.telemetry > 0)
        notes << ItemNote{Kind::TelemetryLeftOut, left.telemetry, container};
    if (left.data > 0)
        notes << ItemNote{Kind::DataLeftOut, left.data, container};
    return notes;
}

// A copy that would not play as its source says why in the user's words, before the
// muxer says it in its own or a player shows it.
FailureCause copy_refusal(CopyObstacle obstacle)
{
    // No default case, so a compiler that warns about unhandled enumerators points out a new
    // obstacle here.
    switch (obstacle) {
    case CopyObstacle::PictureNotHeld:
        break;
    case CopyObstacle::TurnLost:
        return FailureCause::TurnLost;
    case CopyObstacle::TrimLost:
        return FailureCause::TrimLost;
    }
    return FailureCause::PictureNotHeld;
}

// A known size below what the encoder takes is told before any child starts.
bool picture_too_small(const TranscodeCommand &command, const OutputSettings &settings, const H264Encoder &encoder)
{
    const int smallest = smallest_picture_edge(encoder);
    // A size of 0 is unknown and passes, and a copy never meets the encoder's limit. If the
    // smallest edge were 128, 1920x100 would be refused and 1920x128 accepted.
    return !settings.streamCopy && command.videoWidth > 0 && command.videoHeight > 0
           && (command.videoWidth < smallest || command.videoHeight < smallest);
}

// The moving picture's stated length; nothing where it states none.
std::optional<double> picture_length(const SourceFacts &streams)
{
    // A video stream without a length is passed over, so a later one that states its length can
    // answer; cover art never does.
    const auto picture = std::find_if(streams.cbegin(), streams.cend(), [](const StreamFacts &stream) {
        return stream.type == StreamFacts::Type::Video && !stream.attachedPicture && stream.duration;
    });
    return picture != streams.cend() ? picture->duration : std::nullopt;
}

bool is_told_sound(const StreamFacts &stream)
{
    return stream.type == StreamFacts::Type::Audio && stream.duration;
}

} // namespace

bool sound_ends_early(const SourceFacts &streams)
{
    const std::optional<double> picture = picture_length(streams);
    if (!picture)
        return false;
    // The larger allowance wins: a 10 s picture allows 1 s, as 5% would be only 0.5 s, while a 100
    // s picture allows 5 s. A sound of 95 s then still passes and one of 94 s ends early.
    const double shortfall = std::max(SoundShortfallSeconds, SoundShortfallShare * *picture);
    return std::any_of(streams.cbegin(), streams.cend(), [&](const StreamFacts &stream) {
        return is_told_sound(stream) && *picture - *stream.duration > shortfall;
    });
}

bool sound_in_full(const SourceFacts &streams)
{
    // Not the plain opposite of sound_ends_early(), which is also false when lengths are untold;
    // here untold lengths give false, so the output is not held to something the source never
    // stated.
    return picture_length(streams) && std::any_of(streams.cbegin(), streams.cend(), is_told_sound)
           && !sound_ends_early(streams);
}

RunPlan make_run_plan(const PlanInputs &inputs, const PlanFileSystem &fs, PathFlavor flavor)
{
    RunPlan plan;
    plan.tools = inputs.tools;
    plan.engine = inputs.engine;
    plan.settings = output_settings(inputs.request.choice);
    plan.capacity = run_capacity(inputs.machine);

    QStringList sources;
    sources.reserve(inputs.items.size());
    for (const BatchItem &item : inputs.items)
        sources << item.path;
    const OutputPlan paths =
        plan_output_paths(resolve_out_root(inputs.request.outputField, inputs.defaults, fs, flavor), sources,
                          inputs.request.mirror, plan.settings.container.extension, fs, flavor);
    plan.root = paths.root;

    for (qsizetype i = 0; i < inputs.items.size(); ++i) {
        const BatchItem &source = inputs.items[i];
        RunItem item;
        item.file = source;
        item.plannedPath = paths.paths[i];
        const ProbeResult &facts = source.facts();
        // A copy's needs do not depend on the picture; for an encode, an unknown width or height
        // goes in as 0.
        item.needs = plan.settings.streamCopy ? rewrap_needs()
                                              : encode_needs(facts.width.value_or(0), facts.height.value_or(0));
        const Result<TranscodeCommand> command =
            build_transcode_command(plan.engine, plan.settings, facts.streams, source.path, facts.format, facts.duration);
        // The order matters: the first case that applies gives the reason, and the cases after
        // !command dereference it, so they must stay below that test.
        if (paths.outsideRoot.contains(i) || !lies_under(item.plannedPath, plan.root, flavor)) {
            item.refusal = ItemFailure{FailureCause::OutsideRoot, plan.root};
        } else if (!facts.format.stillPicture.isEmpty()) {
            item.refusal = ItemFailure{FailureCause::StillPicture, facts.format.stillPicture};
        } else if (!command) {
            item.refusal = ItemFailure{FailureCause::ArgsFailed, command.error()};
        } else if (const std::optional<ItemFailure> unknown = unidentified(*command, facts.streams)) {
            item.refusal = unknown;
        } else if (picture_too_small(*command, plan.settings, plan.engine.encoder)) {
            item.refusal = ItemFailure{FailureCause::PictureTooSmall, {}};
        } else if (command->nothingToConvert) {
            item.refusal = ItemFailure{FailureCause::NoStream, {}};
        } else if (command->copyObstacle) {
            item.refusal = ItemFailure{copy_refusal(*command->copyObstacle), plan.settings.container.extension.toUpper()};
        } else {
            item.args = command->args;
            item.notes = done_notes(*command, plan.settings);
            item.expectedBitRate = command->expectedBitRate;
            // Filled by position, so the values must follow the field order of ExpectedOutput. The
            // length limit is set only for a copy.
            item.expected = ExpectedOutput{command->keepsVideo, command->keptAudio,
                                           command->videoDuration ? command->videoDuration : facts.duration,
                                           command->videoFrameSeconds,
                                           plan.settings.streamCopy ? facts.duration : std::nullopt,
                                           command->videoCodec, sound_in_full(facts.streams)};
        }
        // Refused items are added too, which keeps plan.items at the same indexes as inputs.items.
        plan.items << item;
    }
    return plan;
}
