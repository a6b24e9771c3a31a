/*
 * Prepares plan inputs from real files and drives a whole batch without a window. A run lists the
 * paths, waits for the probes and the engine, then hooks handlers to the gate, the list and the
 * run control before it starts. Those handlers answer the gate's questions and fill the result
 * while the event loop turns. The summary, set by the last of them, is what ends the wait.
 */
#include "real_batch.h"

#include "probe_wait.h"
#include "run/batch.h"

#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;

PresetChoice copy_into(Container container)
{
    CustomOptions options;
    options.container = container;
    options.keep_codec = true;
    return PresetChoice{PresetKey::Custom, options};
}

BatchItem probed_item(ItemId id, const QString &path)
{
    BatchItem item = list_item(id, path);
    item.probe = probe_and_wait(path);
    return item;
}

PlanInputs probed_inputs(const QStringList &sources, const RunRequest &request)
{
    PlanInputs inputs;
    // The size is read before the item is added, so ids follow the order of the sources from 1.
    for (const QString &source : sources)
        inputs.items << probed_item(ItemId(inputs.items.size() + 1), source);
    inputs.request = request;
    inputs.tools = locate_tools();
    inputs.engine = detect_engine_and_wait(inputs.tools.ffmpeg);
    return inputs;
}

BatchResult run_batch(const QStringList &sources, const RunRequest &request, const MachineResources &machine)
{
    // Declared before the batch, so it outlives the gate and the control whose handlers write into
    // it.
    BatchResult result;
    Batch batch;
    BatchSession &session = batch.session();
    session.add_paths(sources);
    if (!QTest::qWaitFor([&] { return session.pending_probes() == 0 && session.engine().known(); }, 120000)) {
        qWarning() << "the list was not read";
        return result;
    }
    StartGate &gate = batch.gate();
    gate.set_machine([machine] { return machine; });
    QObject::connect(&gate, &StartGate::preview_requested, &gate, [&](const RunPlan &plan) {
        for (const RunItem &item : plan.items)
            result.outputs << item.plannedPath;
        gate.answer_preview(true);
    });
    QObject::connect(&gate, &StartGate::space_warning_requested, &gate, [&] { gate.answer_space_warning(true); });
    QObject::connect(&gate, &StartGate::notice_raised, &gate, [](const Notice &notice) { qWarning() << notice.text; });

    // A row's phase as last seen: its start and its end, read from the list as the
    // window reads them.
    const FileListModel &files = session.files();
    // The list was filled above, so one slot per row is enough; the handler ignores rows past this
    // size.
    QList<ItemPhase> phases(files.size(), ItemPhase::Waiting);
    QObject::connect(&files, &QAbstractItemModel::dataChanged, &gate, [&](const QModelIndex &from, const QModelIndex &to) {
        for (int row = from.row(); row <= to.row() && row < phases.size(); ++row) {
            const ItemPhase phase = files.state(row).phase;
            // A change that leaves the phase as it was, such as one of progress alone, adds no
            // event.
            if (phase == phases[row])
                continue;
            if (phase == ItemPhase::Converting) {
                result.events << u"started %1"_s.arg(row);
            } else if (phase != ItemPhase::Waiting) {
                // Whatever is neither waiting nor converting counts as an end, so a row that never
                // converted gives "ended 0" without "started 0".
                result.messages << files.status(row);
                result.events << u"ended %1"_s.arg(row);
            }
            phases[row] = phase;
        }
        // Sampled at each change of the list, not continuously.
        result.mostAtOnce = std::max(result.mostAtOnce, int(batch.control().child_process_ids().size()));
    });
    QObject::connect(&batch.control(), &RunControl::run_finished, &gate,
                     [&result](const RunOutcome &outcome) { result.summary = outcome.summary; });
    gate.start(request);
    if (!QTest::qWaitFor([&result] { return !result.summary.isEmpty(); }, 180000))
        qWarning() << "the batch did not end";
    return result;
}
