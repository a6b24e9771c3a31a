#include "real_batch.h"

#include "probe_wait.h"
#include "run/finishing_children.h"
#include "run/transcode_run.h"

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
    for (const QString &source : sources)
        inputs.items << probed_item(ItemId(inputs.items.size() + 1), source);
    inputs.request = request;
    inputs.tools = locate_tools();
    inputs.engine = detect_engine_and_wait(inputs.tools.ffmpeg);
    return inputs;
}

BatchResult run_batch(const PlanInputs &inputs)
{
    NativeFileSystem disk;
    const RunPlan plan = make_run_plan(inputs, disk, native_path_flavor());
    BatchResult result;
    for (const RunItem &item : plan.items)
        result.outputs << item.plannedPath;
    if (const Result<void> root = make_output_folder(disk, plan.root); !root) {
        qWarning() << root.error();
        return result;
    }

    FinishingChildren finishing;
    TranscodeRun run(plan, finishing);
    // Counted once a started child runs, and again as each reports progress.
    const auto count_children = [&] {
        result.mostAtOnce = std::max(result.mostAtOnce, int(run.child_process_ids().size()));
    };
    QObject::connect(&run, &TranscodeRun::item_started, &run, count_children, Qt::QueuedConnection);
    QObject::connect(&run, &TranscodeRun::progress_changed, &run, count_children);
    const auto index_of = [&plan](ItemId id) {
        for (qsizetype i = 0; i < plan.items.size(); ++i) {
            if (plan.items[i].file.id == id)
                return i;
        }
        return qsizetype(-1);
    };
    QObject::connect(&run, &TranscodeRun::item_started, &run,
                     [&](ItemId id) { result.events << u"started %1"_s.arg(index_of(id)); });
    QObject::connect(&run, &TranscodeRun::item_finished, &run, [&](const ItemEnd &end) {
        result.messages << status_cell(end.state).text;
        result.events << u"ended %1"_s.arg(index_of(end.id));
    });
    QObject::connect(&run, &TranscodeRun::finished, &run,
                     [&result](bool, const QString &text) { result.summary = text; });
    run.start();
    if (!QTest::qWaitFor([&result] { return !result.summary.isEmpty(); }, 180000))
        qWarning() << "the batch did not end";
    return result;
}
