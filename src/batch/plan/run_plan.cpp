#include "plan/run_plan.h"

#include "batch_texts.h"
#include "transcode_command.h"

namespace {

QString done_note(const TranscodeCommand &command, const OutputSettings &settings)
{
    QString note;
    if (command.toneMappingUnavailable)
        note += WorkerText::NoToneMapping;
    const LeftOut &left = command.leftOut;
    const QString container = settings.container.extension.toUpper();
    if (left.audio > 0)
        note += WorkerText::AudioLeftOut.arg(left.audio);
    if (left.copies > 0)
        note += WorkerText::CopiesLeftOut.arg(container).arg(left.copies);
    if (left.subtitles > 0)
        note += WorkerText::SubtitlesLeftOut.arg(container).arg(left.subtitles);
    if (left.cover)
        note += WorkerText::CoverLeftOut.arg(container);
    if (left.videos > 0)
        note += WorkerText::VideosLeftOut.arg(left.videos);
    if (left.attachments > 0)
        note += WorkerText::AttachmentsLeftOut.arg(container).arg(left.attachments);
    if (left.data > 0)
        note += WorkerText::DataLeftOut.arg(container).arg(left.data);
    return note;
}

} // namespace

Result<RunPlan> make_run_plan(const PlanInputs &inputs, PlanFileSystem &fs, PathFlavor flavor)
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
    const Result<OutputPlan> paths =
        plan_output_paths(resolve_out_root(inputs.request.outputField, inputs.defaults, fs, flavor), sources,
                          inputs.request.mirror, plan.settings.container.extension, fs, flavor);
    if (!paths)
        return Failure{paths.error()};
    plan.root = paths->root;

    for (qsizetype i = 0; i < inputs.items.size(); ++i) {
        const BatchItem &source = inputs.items[i];
        RunItem item;
        item.file = source;
        item.plannedPath = paths->paths[i];
        const ProbeResult &facts = source.facts();
        item.needs = child_needs(facts.width.value_or(0), facts.height.value_or(0));
        const Result<TranscodeCommand> command =
            build_transcode_command(plan.engine, plan.settings, facts.streams, source.path, facts.format);
        if (paths->outsideRoot.contains(i) || !lies_under(item.plannedPath, plan.root, flavor)) {
            item.refusal = WorkerText::OutsideRoot.arg(plan.root);
        } else if (!command) {
            item.refusal = WorkerText::ArgsFailed + command.error();
        } else if (!command->keepsVideo && command->keptAudio == 0 && command->leftOut.copies > 0) {
            // What a copy leaves out is noted beside what it keeps; keeping nothing, it
            // says why in the user's words rather than the muxer's.
            item.refusal = WorkerText::Failed + WorkerText::CopyKeepsNothing.arg(plan.settings.container.extension.toUpper());
        } else {
            item.args = command->args;
            item.doneNote = done_note(*command, plan.settings);
            item.expectedBitRate = command->expectedBitRate;
            item.expected = ExpectedOutput{command->keepsVideo, command->keptAudio,
                                           command->videoDuration ? command->videoDuration : facts.duration};
        }
        plan.items << item;
    }
    return plan;
}
