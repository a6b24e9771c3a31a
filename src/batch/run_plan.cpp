/*
 * Turns the listed files and the user's choices into the RunPlan a run follows. What the whole run
 * shares is settled first, then the output paths of all sources together, then one RunItem per
 * source, holding either its command or the reason it is refused. A failure of the paths fails the
 * whole plan, while a failed command stays with its own item.
 */
#include "run_plan.h"

#include "batch_texts.h"
#include "transcode_command.h"

namespace {

QString done_note(const TranscodeCommand &command, const OutputSettings &settings)
{
    QString note;
    if (command.toneMappingUnavailable)
        note += WorkerText::NoToneMapping;
    const LeftOut &left = command.leftOut;
    const QString container = settings.container.toUpper();
    if (left.audio > 0)
        note += WorkerText::AudioLeftOut.arg(left.audio);
    // The first arg() fills the lowest-numbered marker, so the text needs the container there and
    // the count in the next one.
    if (left.copies > 0)
        note += WorkerText::CopiesLeftOut.arg(container).arg(left.copies);
    if (left.subtitles > 0)
        note += WorkerText::SubtitlesLeftOut.arg(container).arg(left.subtitles);
    if (left.cover)
        note += WorkerText::CoverLeftOut.arg(container);
    return note;
}

} // namespace

std::optional<RunPlan> make_run_plan(const PlanInputs &inputs, PlanFileSystem &fs, PathFlavor flavor,
                                     QString *error)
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
    const std::optional<OutputPlan> paths =
        plan_output_paths(resolve_out_root(inputs.request.outputField, inputs.defaults, fs, flavor), sources,
                          inputs.request.mirror, plan.settings.container, fs, flavor, error);
    if (!paths)
        return std::nullopt;
    plan.root = paths->root;

    for (qsizetype i = 0; i < inputs.items.size(); ++i) {
        const BatchItem &source = inputs.items[i];
        RunItem item;
        // value() yields a default id when there are fewer ids than items, where indexing would be
        // out of bounds.
        item.id = inputs.ids.value(i);
        item.file = source;
        item.plannedPath = paths->paths[i];
        item.needs = child_needs(source.width.value_or(0), source.height.value_or(0));
        QString reason;
        const std::optional<TranscodeCommand> command = build_transcode_command(
            plan.engine, plan.settings, source.streams, source.path, item.plannedPath, &reason, source.format);
        // A path outside the root is reported ahead of a command failure. Either way the item
        // stays in the plan, without arguments, so the plan keeps one entry per source in list
        // order.
        if (paths->outsideRoot.contains(i) || !lies_under(item.plannedPath, plan.root, flavor)) {
            item.refusal = WorkerText::OutsideRoot.arg(plan.root);
        } else if (!command) {
            item.refusal = WorkerText::ArgsFailed + reason;
        } else {
            // The last argument, the output, is left off because the run writes to a temporary
            // name first.
            item.args = command->args.mid(0, command->args.size() - 1);
            item.doneNote = done_note(*command, plan.settings);
            item.expectedBitRate = command->expectedBitRate;
        }
        plan.items << item;
    }
    return plan;
}
