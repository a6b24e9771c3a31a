/*
 * Turns a run plan into the lines of the preview: settings of the whole run, then the first item's
 * facts, then the file count. The plan must hold at least one item, as first() needs one.
 */
#include "preview_rows.h"

#include "batch_texts.h"
#include "format.h"
#include "path_rules.h"
#include "ui_texts.h"

QStringList preview_rows(const RunPlan &plan)
{
    const BatchItem &first = plan.items.first().file;
    const ProbeResult &facts = first.facts();
    // A missing or 0 width reads as unknown; width 640 without a height gives 640 and 0.
    const QString size = facts.width.value_or(0) != 0
                             ? SessionText::FrameSize.arg(*facts.width).arg(facts.height.value_or(0))
                             : UiText::Unknown;
    return {
        UiText::PreviewFolder.arg(plan.root),
        UiText::PreviewFormat.arg(plan.settings.container.extension),
        UiText::PreviewCodec.arg(plan.settings.streamCopy ? UiText::PreviewStreamCopy
                                                          : UiText::PreviewH264.arg(plan.engine.encoder.name)),
        QString(),
        UiText::PreviewFile.arg(first.name),
        UiText::PreviewSize.arg(size, format_duration(facts.duration)),
        UiText::PreviewOutput.arg(file_name_part(plan.items.first().plannedPath, native_path_flavor())),
        UiText::PreviewCount.arg(plan.items.size()),
    };
}
